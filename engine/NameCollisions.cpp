#include "engine/NameCollisions.h"

#include "engine/CopyPlan.h"
#include "engine/PathSeparator.h"

#include <QHash>

#include <algorithm>

QString foldedName(const QString &name)
{
    return name.normalized(QString::NormalizationForm_C).toCaseFolded();
}

void findNamesFellTogether(const CopyRequest &request, QList<ReplacedCopy> kept, qint64 total,
                           CopyOutcome &outcome)
{
    outcome.replaced = total;
    if (total == 0)
        return;
    QHash<QString, QList<qsizetype>> byFolded;
    for (qsizetype i = 0; i < kept.size(); ++i)
        byFolded[foldedName(kept[i].name)].append(i);
    const qint64 last = kept.isEmpty() ? -1 : kept.last().index;

    // The names are made again, in order, as the run made them: a run keeps none of them.
    // On two threads the copy of the earlier place may end last and be the one that replaced;
    // a copy with no earlier name that folds to its own is then paired with the first later
    // one, told in the run's order, as one thread would have made them.
    qsizetype unpaired = -1; // kept copies with no name found, counted once past the last of them
    CopyPlan plan(request);
    PlannedCopy copy;
    while (plan.take(copy)) {
        if (copy.index >= last && unpaired < 0)
            unpaired = std::count_if(kept.cbegin(), kept.cend(),
                                     [](const ReplacedCopy &c) { return c.earlier.isEmpty(); });
        if (unpaired == 0)
            break;
        const QString name =
            copy.hasFolder ? copy.folder + kPathSeparator + copy.fileName : copy.fileName;
        const auto found = byFolded.constFind(foldedName(name));
        if (found == byFolded.cend())
            continue;
        for (const qsizetype i : *found) {
            if (copy.index < kept[i].index) {
                kept[i].earlier = name;
            } else if (copy.index > kept[i].index && kept[i].earlier.isEmpty()) {
                kept[i].earlier = kept[i].name;
                kept[i].name = name;
                if (unpaired > 0)
                    --unpaired;
            }
        }
    }

    qint64 repeated = 0;
    for (const ReplacedCopy &replaced : kept) {
        if (replaced.earlier == replaced.name)
            ++repeated;
        else if (outcome.fellTogetherNames.size() < kKeptFailures)
            outcome.fellTogetherNames.append(replaced);
    }
    outcome.fellTogether = total - repeated;
}
