#pragma once

#include "engine/CopyRequest.h"

#include <QMutex>
#include <QString>
#include <QtGlobal>

#include <atomic>

// One copy of a run. Its names are relative to the output folder.
struct PlannedCopy
{
    qint64 index = 0; // the copy's place in the run, from 0
    bool hasFolder = false; // the copy goes into a folder of its own, made just before it
    QString folder;
    QString fileName;
};

// The copies that a request asks for, in order. Each is made up when it is taken, so a run of
// many copies holds no list of names beside the request itself.
class CopyPlan
{
public:
    // The request must outlive the plan.
    explicit CopyPlan(const CopyRequest &request);

    qint64 size() const { return m_size; }

    // A name list's last line when it is not empty and no line break ends it: the user typed it,
    // but it is not a name. Empty in the numbered modes.
    QString unendedLine() const;

    // Hands out the next copy, or gives false when none is left. Threads may take copies at once;
    // each copy goes to exactly one of them.
    bool take(PlannedCopy &copy);

private:
    bool takeNumbered(PlannedCopy &copy);
    bool takeListed(PlannedCopy &copy);

    const CopyRequest &m_request;
    const bool m_list;
    const qint64 m_size;

    // numbered modes
    QString m_extension; // with its dot, or empty
    qint64 m_firstNumber = 0;
    std::atomic<qint64> m_nextIndex {0};

    // list modes: where the next line starts in the text
    QMutex m_listLock;
    qsizetype m_listPosition = 0;
    qint64 m_listIndex = 0;
};

// The decimal digits of |n|: no sign, no padding, "0" for 0.
QString copyNumber(qint64 n);

// How many copies the request asks for: the count box's value (none when 0 or less), or the
// list's names that are not empty.
qint64 plannedCopyCount(const CopyRequest &request);
