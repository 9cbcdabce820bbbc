#include "engine/CopyRun.h"

#include "engine/PathSeparator.h"

namespace {

QString join(const QString &left, const QString &right)
{
    return left + kPathSeparator + right;
}

// One copy, with its own folder first when it has one; both are relative to the output folder.
class RunState
{
public:
    RunState(const CopyRequest &request, FileOperations &files, CopyProgress *progress,
             qint64 total)
        : m_request(request), m_files(files), m_progress(progress), m_total(total)
    { }

    bool cancelled() const { return m_progress && m_progress->cancelRequested(); }

    void copy(const QString *folder, const QString &fileName)
    {
        const QString relative = folder ? join(*folder, fileName) : fileName;
        bool succeeded = false;
        // Names come from the user and from list files; a ".." among them would lead a copy out of
        // the output folder, so such a copy fails before anything is made.
        if (!hasParentComponent(relative)) {
            if (folder)
                m_files.makeFolder(join(m_request.outputFolder, *folder));
            succeeded =
                m_files.copyFile(m_request.sourcePath, join(m_request.outputFolder, relative)).ok();
        }
        m_result = succeeded ? LastCopyResult::Succeeded : LastCopyResult::Failed;
        ++m_attempted;
        if (m_progress)
            m_progress->copyAttempted(m_attempted, m_total);
    }

    LastCopyResult result() const { return m_result; }

private:
    const CopyRequest &m_request;
    FileOperations &m_files;
    CopyProgress *m_progress;
    qint64 m_total;
    qint64 m_attempted = 0;
    LastCopyResult m_result = LastCopyResult::None;
};

bool isListMode(CopyMode mode)
{
    return mode == CopyMode::ListFlat || mode == CopyMode::ListFolders;
}

qint64 nonEmptyCount(const QStringList &names)
{
    qint64 count = 0;
    for (const QString &name : names)
        count += name.isEmpty() ? 0 : 1;
    return count;
}

} // namespace

QString copyNumber(qint64 n)
{
    // Through the unsigned value, so that the most negative number has a magnitude too.
    const quint64 magnitude = n < 0 ? 0 - quint64(n) : quint64(n);
    return QString::number(magnitude);
}

qint64 plannedCopyCount(const CopyRequest &request)
{
    if (isListMode(request.mode))
        return nonEmptyCount(parseNameList(request.nameList));
    return qMax<qint64>(request.copyCount, 0);
}

LastCopyResult performCopies(const CopyRequest &request, FileOperations &files,
                             CopyProgress *progress)
{
    files.beginRun(request.sourcePath, request.outputFolder);

    if (isListMode(request.mode)) {
        const QStringList names = parseNameList(request.nameList);
        RunState runner(request, files, progress, nonEmptyCount(names));
        for (const QString &name : names) {
            if (name.isEmpty())
                continue;
            if (runner.cancelled())
                break;
            if (request.mode == CopyMode::ListFolders) {
                const QString folder = name.left(name.indexOf(u'.'));
                runner.copy(&folder, name);
            } else {
                runner.copy(nullptr, name);
            }
        }
        files.endRun();
        return runner.result();
    }

    const qint64 count = qMax<qint64>(request.copyCount, 0);
    const qint64 start =
        request.mode == CopyMode::NumberedFoldersKeepName ? 1 : request.startNumber;
    // Windows drops a trailing dot from file names; so do we, so copies carry the names shown.
    const QString extension =
        request.sourceExtension.isEmpty() ? QString() : QString(u'.' + request.sourceExtension);
    RunState runner(request, files, progress, count);
    for (qint64 i = 1; i <= count && !runner.cancelled(); ++i) {
        const QString folder = request.prefix + copyNumber(start + i - 1) + request.suffix;
        switch (request.mode) {
        case CopyMode::NumberedFlat:
            runner.copy(nullptr, folder + extension);
            break;
        case CopyMode::NumberedFolders:
            runner.copy(&folder, folder + extension);
            break;
        default:
            runner.copy(&folder, request.sourceFileName);
            break;
        }
    }
    files.endRun();
    return runner.result();
}

QString closingMessage(const CopyRequest &request, LastCopyResult result)
{
    if (result == LastCopyResult::Succeeded)
        return QStringLiteral("Файлы записаны в ") + request.outputFolder;
    return QStringLiteral("Ошибка. Файлы не записаны");
}

void runCopies(const CopyRequest &request, CopyHost &host)
{
    host.showMessage(closingMessage(request, performCopies(request, host)));
}
