#include "engine/NameCollisions.h"

#include "engine/CopyPlan.h"
#include "engine/PathSeparator.h"

#include <QHash>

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
    CopyPlan plan(request);
    PlannedCopy copy;
    while (plan.take(copy) && copy.index < last) {
        const QString name =
            copy.hasFolder ? copy.folder + kPathSeparator + copy.fileName : copy.fileName;
        const auto found = byFolded.constFind(foldedName(name));
        if (found == byFolded.cend())
            continue;
        for (const qsizetype i : *found) {
            if (copy.index < kept[i].index)
                kept[i].earlier = name;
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
