#include "linux/PosixNameListFiles.h"

#include "engine/ClosingMessage.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

NotAFile kindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return NotAFile::Folder;
    if (S_ISFIFO(mode))
        return NotAFile::Fifo;
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return NotAFile::Device;
    if (S_ISSOCK(mode))
        return NotAFile::Socket;
    return NotAFile::Other;
}

NameListFileResult failure(const QString &error)
{
    NameListFileResult result;
    result.error = error;
    return result;
}

// In Russian whatever the locale, as the copies' reasons are; a list file that is not there is a
// missing file, not a missing folder.
QString listFileReason(int error)
{
    if (error == ENOENT)
        return QStringLiteral("нет такого файла");
    return failureReason(FileStatus::fromErrno(error));
}

// QSaveFile tells its failures in the locale's words only; the error number that caused them is
// the one left behind by its last system call, when it left one.
NameListFileResult writeFailure(const QString &path, int error)
{
    if (QFileInfo(path).isDir())
        return failure(QStringLiteral("на месте файла стоит папка"));
    if (error == 0)
        return failure(QStringLiteral("не удалось записать файл"));
    return failure(failureReason(FileStatus::fromErrno(error)));
}

// Closes the file however the read ends.
class ReadDescriptor
{
public:
    explicit ReadDescriptor(int fd) : m_fd(fd) { }
    ~ReadDescriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    ReadDescriptor(const ReadDescriptor &) = delete;
    ReadDescriptor &operator=(const ReadDescriptor &) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

} // namespace

NameListFileResult PosixNameListFiles::readNameListFile(const QString &path,
                                                        const NameListLimits &limits)
{
    // Without blocking: a FIFO would otherwise hold the window until someone writes to it.
    // Only what the open gives is looked at, so nothing can be put in its place meanwhile.
    const QByteArray name = QFile::encodeName(path);
    const ReadDescriptor file(
        ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat status
    {
    };
    if (file.get() < 0) {
        const int error = errno;
        // A socket cannot be opened at all: say so rather than "No such device or address".
        if (error == ENXIO && ::stat(name.constData(), &status) == 0 && S_ISSOCK(status.st_mode))
            return failure(notAFileReason(NotAFile::Socket));
        return failure(listFileReason(error));
    }
    if (::fstat(file.get(), &status) != 0)
        return failure(listFileReason(errno));
    if (!S_ISREG(status.st_mode))
        return failure(notAFileReason(kindOf(status.st_mode)));

    // The size that stat gives may be 0 (files under /proc) or change while the file is read:
    // the read goes on to the end, but never beyond one byte more than the limit.
    const qint64 cap = limits.fileBytes + 1;
    QByteArray bytes;
    bytes.resize(qsizetype(qBound<qint64>(1, qint64(status.st_size) + 1, cap)));
    qsizetype filled = 0;
    for (;;) {
        if (filled == bytes.size()) {
            if (filled >= cap)
                break;
            bytes.resize(qsizetype(qMin<qint64>(cap, qint64(filled) * 2 + 4096)));
        }
        const ssize_t got =
            ::read(file.get(), bytes.data() + filled, size_t(bytes.size() - filled));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return failure(listFileReason(errno));
        }
        if (got == 0)
            break;
        filled += got;
    }
    bytes.truncate(filled);
    return nameListFromBytes(bytes, limits);
}

NameListFileResult PosixNameListFiles::writeNameListFile(const QString &path,
                                                         const NameListText &text)
{
    // Written to a temporary file and renamed into place, so a failed write never leaves a
    // half-written list or destroys the old one.
    QSaveFile file(path);
    errno = 0;
    if (!file.open(QIODevice::WriteOnly))
        return writeFailure(path, errno);
    file.write(nameListFileBytes(text));
    errno = 0;
    if (!file.commit()) // also reports a failed write
        return writeFailure(path, errno);
    return {};
}
