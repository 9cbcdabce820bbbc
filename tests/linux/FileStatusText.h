/*
 * Gives QTest a way to print a FileStatus in failed QCOMPARE checks. A system error or NotOnDevice
 * also shows the errno's name, or its number when strerrorname_np knows no name.
 */
#pragma once

#include "engine/FileOperations.h"

#include <QByteArray>
#include <QtTest/qtestcase.h>

#include <cstring>
#include <iterator>

// How QCOMPARE shows a FileStatus: the problem, and the error's name for a system error.
inline char *toString(const FileStatus &status)
{
    // The names are in enum order and are indexed by the problem's value.
    static const char *const problems[] = {
        "None",          "SystemError",      "OutsideOutputFolder", "TargetIsSource",
        "SourceMissing", "SourceNotAFile",   "SourceChanged",       "TargetNotAFile",
        "Cancelled",     "OutputFolderGone", "NameNotAllowed",      "Held",
        "NotOnDevice",   "NoFreeInodes"};
    static_assert(std::size(problems) == std::size_t(FileProblem::NoFreeInodes) + 1,
                  "every problem has its name");
    QByteArray text = problems[int(status.problem)];
    if (status.problem == FileProblem::SystemError || status.problem == FileProblem::NotOnDevice) {
        const char *name = strerrorname_np(status.systemError);
        text += ' ' + (name ? QByteArray(name) : QByteArray::number(status.systemError));
    }
    // The text is copied into a new buffer because QTest deletes the returned string with
    // delete[].
    return qstrdup(text.constData());
}
