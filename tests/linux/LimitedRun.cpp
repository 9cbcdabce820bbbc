// A run of numbered copies in a process whose limits are set low first, so that a test can see
// what the run does where the system gives little: it copies SOURCE COUNT times into OUTPUT as
// c1.bin, c2.bin, … with the real file operations and writes the closing message to its standard
// output.
//
//   klovix_limited_run files N SOURCE OUTPUT COUNT   at most N open descriptors, no way to raise
//   it;
//                                                    replaced files are slow to close
//   klovix_limited_run memory N SOURCE OUTPUT COUNT  N MiB of address space beyond what the process
//                                                    holds at its start; SOURCE is taken for a file
//                                                    of /proc whose reading never ends

#include "engine/ClosingMessage.h"
#include "engine/CopyRun.h"
#include "linux/LinuxFileOperations.h"
#include "tests/linux/ScriptedSyscalls.h"
#include "tests/support/CopyRequests.h"

#include <QFileInfo>
#include <QString>

#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// The process's address space now, in bytes, as /proc tells it.
long long addressSpace()
{
    FILE *status = std::fopen("/proc/self/status", "re");
    if (!status)
        return -1;
    char line[256];
    long long kib = -1;
    while (std::fgets(line, sizeof line, status)) {
        if (std::sscanf(line, "VmSize: %lld kB", &kib) == 1)
            break;
    }
    std::fclose(status);
    return kib < 0 ? -1 : kib * 1024;
}

// Closing a replaced file frees its blocks, which takes a while for a large file on a slow disk:
// here every replaced file (kept open as O_PATH) takes two milliseconds to close.
class SlowToFree : public ScriptedSyscalls
{
public:
    int closeFd(int fd) override
    {
        const int flags = ::fcntl(fd, F_GETFL);
        if (flags >= 0 && (flags & O_PATH))
            ::usleep(2000);
        return ScriptedSyscalls::closeFd(fd);
    }
};

bool limit(int resource, rlim_t value)
{
    const struct rlimit low = {value, value};
    return ::setrlimit(resource, &low) == 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 6 || (std::strcmp(argv[1], "files") != 0 && std::strcmp(argv[1], "memory") != 0)) {
        std::fprintf(stderr, "usage: %s files|memory N SOURCE OUTPUT COUNT\n", argv[0]);
        return 2;
    }
    const bool memory = std::strcmp(argv[1], "memory") == 0;
    const long long n = std::atoll(argv[2]);
    const QString source = QString::fromLocal8Bit(argv[3]);
    const QString output = QString::fromLocal8Bit(argv[4]);
    const int count = std::atoi(argv[5]);

    SlowToFree sys;
    if (memory) {
        if (!sys.describeWrongly(argv[3])) {
            std::perror(argv[3]);
            return 2;
        }
        sys.shownSourceSize = 0;
        sys.shownFileSystem = PROC_SUPER_MAGIC;
        sys.sourceNeverEnds = true;
    }
    CopyRequest request =
        CopyRequests::numbered(CopyMode::NumberedFlat, QStringLiteral("c"), 1, QString(), count,
                               QStringLiteral("bin"), QFileInfo(source).absolutePath(), output);
    request.sourcePath = source;

    const long long space = addressSpace();
    if ((memory && (space < 0 || !limit(RLIMIT_AS, rlim_t(space + (n << 20))))) ||
        (!memory && !limit(RLIMIT_NOFILE, rlim_t(n)))) {
        std::perror("setrlimit");
        return 2;
    }
    LinuxFileOperations files(&sys);
    const QString message = closingMessage(request, runCopies(request, files));
    std::fputs(message.toUtf8().constData(), stdout);
    return 0;
}
