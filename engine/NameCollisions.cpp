#include "engine/NameCollisions.h"

#include "engine/CopyPlan.h"
#include "engine/PathSeparator.h"

#include <QHash>

#include <algorithm>

QString foldedName(const QString &name)
{
    return name.normalized(QString::NormalizationForm_C).toCaseFolded();
}

namespace {

// What the replay knows of one folded name.
struct Spellings
{
    bool made = false; // a copy under this name was made
    QString latest; // the spelling of the latest such copy
    // A copy under this name that replaced one before any earlier copy of the name was made:
    // on two threads, the copy of a later place may have been made first.
    qint64 waitingIndex = -1;
    QString waitingName;
};

// The replacements told apart, the earliest few kept by name in the order of the run.
class Told
{
public:
    void add(qint64 index, const QString &earlier, const QString &name)
    {
        if (earlier == name) {
            ++repeated;
            return;
        }
        if (names.size() == kKeptFailures && index > names.last().index)
            return;
        const auto place =
            std::upper_bound(names.begin(), names.end(), index,
                             [](qint64 value, const ReplacedCopy &c) { return value < c.index; });
        names.insert(place, ReplacedCopy {index, name, earlier});
        if (names.size() > kKeptFailures)
            names.removeLast();
    }

    qint64 repeated = 0;
    QList<ReplacedCopy> names;
};

QString relativeName(const PlannedCopy &copy)
{
    return copy.hasFolder ? copy.folder + kPathSeparator + copy.fileName : copy.fileName;
}

} // namespace

void findNamesFellTogether(const CopyRequest &request, const CopyTally &tally, CopyOutcome &outcome)
{
    outcome.replaced = tally.replaced();
    if (outcome.replaced == 0)
        return;
    const PlaceRanges replacements = tally.replacements();
    const qint64 last = replacements.last();

    // The names are made again, in order, as the run made them: a run keeps none of them. First
    // the names that replaced, then every copy's name that folds to one of them, so that only
    // those names are held, however long the run.
    QHash<QString, Spellings> byFolded;
    {
        CopyPlan plan(request);
        PlannedCopy copy;
        while (plan.take(copy) && copy.index <= last) {
            if (replacements.contains(copy.index))
                byFolded.insert(foldedName(relativeName(copy)), Spellings());
        }
    }

    Told told;
    qint64 waiting = 0; // replacements still looking for the later copy they replaced
    CopyPlan plan(request);
    PlannedCopy copy;
    while (plan.take(copy) && (copy.index <= last || waiting > 0)) {
        const QString name = relativeName(copy);
        const auto found = byFolded.find(foldedName(name));
        if (found == byFolded.end())
            continue;
        Spellings &spellings = *found;
        const bool made = tally.wasMade(copy.index);
        if (made && spellings.waitingIndex >= 0) {
            // A copy of an earlier place replaced this one, which was made before it.
            told.add(spellings.waitingIndex, spellings.waitingName, name);
            spellings.waitingIndex = -1;
            --waiting;
        }
        if (copy.index <= last && replacements.contains(copy.index)) {
            if (spellings.made) {
                told.add(copy.index, spellings.latest, name);
            } else {
                spellings.waitingIndex = copy.index;
                spellings.waitingName = name;
                ++waiting;
            }
        }
        if (made) {
            spellings.made = true;
            spellings.latest = name;
        }
    }
    // A replacement with no other name of the run that folds to its own: the disk took it for
    // one, though no name is known to match.
    for (const Spellings &spellings : std::as_const(byFolded)) {
        if (spellings.waitingIndex >= 0)
            told.add(spellings.waitingIndex, QString(), spellings.waitingName);
    }

    outcome.fellTogether = outcome.replaced - told.repeated;
    outcome.fellTogetherNames = told.names;
}
