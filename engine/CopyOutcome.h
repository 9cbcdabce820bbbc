#pragma once

#include "engine/FileOperations.h"

#include <QList>
#include <QMutex>
#include <QString>
#include <QtGlobal>

#include <atomic>
#include <iterator>
#include <map>

// A copy that could not be made.
struct CopyFailure
{
    qint64 index = 0; // the copy's place in the run, from 0
    QString name; // relative to the output folder
    FileStatus status;

    friend bool operator==(const CopyFailure &, const CopyFailure &) = default;
};

// How many failures a run keeps by name; the rest are only counted, so that a run of many
// failing copies holds no more than this.
inline constexpr qsizetype kKeptFailures = 5;

// A copy made under a name that the file system took for the name of an earlier copy of the
// same run, so that the later copy replaced the earlier one.
struct ReplacedCopy
{
    qint64 index = 0; // the later copy's place in the run
    QString name; // the later copy's name, relative to the output folder
    QString earlier; // the earlier copy's name; empty when no earlier name is known to match

    friend bool operator==(const ReplacedCopy &, const ReplacedCopy &) = default;
};

// Places in a run, kept as runs of consecutive places: one entry where all of a run's copies
// went the same way.
class PlaceRanges
{
public:
    void add(qint64 place);
    bool contains(qint64 place) const;
    qint64 last() const { return m_ranges.empty() ? -1 : std::prev(m_ranges.end())->second - 1; }

private:
    std::map<qint64, qint64> m_ranges; // first place → one past the last
};

// What one run did, for its closing message.
struct CopyOutcome
{
    qint64 planned = 0; // the copies the request asks for
    qint64 made = 0;
    qint64 failed = 0;
    bool noOutputFolder = false; // nothing was tried: there is no output folder to copy into
    QList<CopyFailure> failures; // the earliest failures in the run's order, kKeptFailures at most
    QString unendedLine; // a list's last line that no line break ends: typed, but no name
    // How the wait for the made copies to reach the device ended: success, Cancelled when the
    // user stopped waiting, or the failure that keeps them from being there.
    FileStatus writeOut;
    // Made copies that took the place of an earlier copy of the run: the run left that many
    // files fewer than it made copies.
    qint64 replaced = 0;
    // Of those, the copies whose name is not known to repeat the earlier one letter for letter:
    // the file system took two different names for one. The first few are kept by name.
    qint64 fellTogether = 0;
    QList<ReplacedCopy> fellTogetherNames;

    // Where the copies were read back from the device: whether they were (the check ran), how
    // many read back as made, and whether the user stopped the check before it ended, so that
    // some of `made` were never read back. None read back right of those tried: the medium is
    // faulty.
    bool checkRan = false;
    qint64 checked = 0;
    bool checkStopped = false;
    bool mediumFaulty = false;

    qint64 files() const { return made - replaced; }
    bool allMade() const
    {
        return planned > 0 && made == planned && writeOut.ok() && !checkStopped;
    }
    // Ended by a cancel before every planned copy was made or had failed.
    bool stopped() const { return !noOutputFolder && made + failed < planned; }
};

// The counts and the earliest failures of a run whose copies may end on several threads at once.
// Failures are kept by their place in the run, not by when they were heard of, so two threads
// give the same list as one.
class CopyTally
{
public:
    void recordMade(qint64 index);
    // A made copy turned out not to be on the device after all.
    void recordNotOnDevice(qint64 index, const QString &name, const FileStatus &status);
    bool wasMade(qint64 index) const;
    void recordFailure(qint64 index, const QString &name, const FileStatus &status);
    // A made copy that took the place of an earlier copy of the run.
    void recordReplacement(qint64 index);

    qint64 made() const { return m_made.load(std::memory_order_relaxed); }
    qint64 failed() const;
    QList<CopyFailure> failures() const;
    qint64 replaced() const;
    // Every copy that replaced an earlier one, however many: their names are made again from the
    // request when the run ends, so that each is told by its own name.
    PlaceRanges replacements() const;

private:
    std::atomic<qint64> m_made {0};
    mutable QMutex m_lock;
    PlaceRanges m_madeRanges;
    qint64 m_failed = 0;
    QList<CopyFailure> m_failures;
    qint64 m_replaced = 0;
    PlaceRanges m_replacements;
};
