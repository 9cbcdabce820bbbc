// A copy that stops at a chosen point and waits there, so that a test can kill it at that very
// point: it copies SOURCE to OUTPUT/NAME in a run with the real file operations and, at the point,
// writes one byte to its standard output and waits for ever.
//
//   klovix_copy_stopper SOURCE OUTPUT NAME byte:N   after at least N bytes were written
//   klovix_copy_stopper SOURCE OUTPUT NAME swap     just before an existing target is swapped
//   klovix_copy_stopper SOURCE OUTPUT NAME unlink   just after the swap, before the old file goes

#include "linux/LinuxFileOperations.h"

#include <QString>

#include <cstdio>
#include <cstring>

#include <stdio.h>
#include <unistd.h>

namespace {

[[noreturn]] void waitHere()
{
    if (::write(STDOUT_FILENO, "!", 1) != 1)
        ::_exit(3);
    for (;;)
        ::pause();
}

class StoppingSyscalls : public LinuxSyscalls
{
public:
    explicit StoppingSyscalls(const char *stop) : m_stop(stop) { }

    int renameAt(int fromDir, const char *from, int toDir, const char *to,
                 unsigned int flags) override
    {
        if ((flags & RENAME_EXCHANGE) && m_stop == "swap")
            waitHere();
        return LinuxSyscalls::renameAt(fromDir, from, toDir, to, flags);
    }
    int unlinkAt(int dirFd, const char *name) override
    {
        if (m_stop == "unlink" && std::strncmp(name, ".klovix-", 8) == 0)
            waitHere();
        return LinuxSyscalls::unlinkAt(dirFd, name);
    }

private:
    QByteArray m_stop;
};

class StoppingControl : public CopyControl
{
public:
    explicit StoppingControl(qint64 stopAt) : m_stopAt(stopAt) { }

    void bytesWritten(qint64 bytes) override
    {
        m_written += bytes;
        if (m_stopAt > 0 && m_written >= m_stopAt)
            waitHere();
    }
    bool cancelRequested() const override { return false; }

private:
    qint64 m_stopAt;
    qint64 m_written = 0;
};

} // namespace

int main(int argc, char **argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s SOURCE OUTPUT NAME byte:N|swap|unlink\n", argv[0]);
        return 2;
    }
    const QString source = QString::fromLocal8Bit(argv[1]);
    const QString output = QString::fromLocal8Bit(argv[2]);
    const QString name = QString::fromLocal8Bit(argv[3]);
    const QByteArray stop = argv[4];

    StoppingSyscalls sys(argv[4]);
    StoppingControl control(stop.startsWith("byte:") ? stop.mid(5).toLongLong() : 0);
    LinuxFileOperations files(&sys);
    files.beginRun(source, output);
    const FileStatus status = files.copyFile(source, output + '/' + name, &control);
    files.endRun();
    return status ? 0 : 1;
}
