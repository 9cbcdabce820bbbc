#pragma once

#include "tests/linux/LoopDisk.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <memory>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/types.h>
#include <unistd.h>

// A slow USB stick that fails on demand, mounted over a folder for the life of the object.
//
// nbdkit serves a memory disk through its error filter (every write fails with EIO while a
// trigger file exists) and its rate filter (the pace, read again from a file while it runs);
// nbdfuse shows the disk as a file, and a loop device over that file carries an ext4 file
// system. The loop device reads and writes the file with direct I/O, so that no page cache sits
// between the device's own count of written sectors and the stick: a write is counted once the
// stick has taken it. Needs root and FUSE; missingTool() says why a stick cannot be had, for the
// test to skip with.
class SlowStick
{
public:
    // Why this machine cannot make a slow stick, or an empty string.
    static QString missingTool()
    {
        if (::geteuid() != 0)
            return "a slow stick needs root: it makes a loop device and mounts file systems";
        for (const char *tool : {"nbdkit", "nbdfuse", "losetup", "mkfs.ext4", "umount"}) {
            if (toolPath(tool).isEmpty())
                return QString::fromLatin1(tool) + " is not installed";
        }
        if (!QFile::exists("/dev/fuse"))
            return "/dev/fuse is missing: this machine has no FUSE";
        return QString();
    }

    // Why this machine cannot make a stick that keeps less than it says (setUp's keptMebibytes),
    // or an empty string.
    static QString missingStoreTool()
    {
        if (QString missing = missingTool(); !missing.isEmpty())
            return missing;
        QProcess dump;
        dump.start(toolPath("nbdkit"), {"python", "--dump-plugin"});
        if (!dump.waitForFinished(kStartMs) || dump.exitStatus() != QProcess::NormalExit ||
            dump.exitCode() != 0)
            return "nbdkit's python plugin is not installed (nbdkit-plugin-python)";
        return QString();
    }

    SlowStick() = default;
    ~SlowStick() { tearDown(); }
    SlowStick(const SlowStick &) = delete;
    SlowStick &operator=(const SlowStick &) = delete;

    // Makes an empty ext4 stick of `mebibytes` that writes `bytesPerSecond`, and mounts it.
    // With `keptMebibytes` (from 1 to `mebibytes`), the stick keeps only that much: a write past
    // it lands at its offset modulo that size, over what is there, as a counterfeit stick's does.
    // Its file system then keeps its own data at its start, so that it mounts.
    bool setUp(int mebibytes, qint64 bytesPerSecond, QString &error, int keptMebibytes = 0)
    {
        if (m_dir) {
            error = "the stick is set up already";
            return false;
        }
        m_error.clear();
        m_keptMebibytes = keptMebibytes;
        if (!makeStick(mebibytes, bytesPerSecond) && m_error.isEmpty())
            m_error = "the stick could not be made";
        error = m_error;
        return m_error.isEmpty();
    }

    QString mountPoint() const { return m_dir ? path("mnt") : QString(); }

    // The pace takes effect within a request or two; the filter counts bits.
    void setRate(qint64 bytesPerSecond)
    {
        if (!m_dir)
            return;
        QSaveFile file(path("rate"));
        if (!file.open(QIODevice::WriteOnly) ||
            file.write(QByteArray::number(bytesPerSecond * 8) + '\n') < 0 || !file.commit())
            noteError("rate file: " + file.errorString());
    }

    // From now on every write to the stick fails with EIO, or none does.
    void failWrites(bool fail)
    {
        if (!m_dir)
            return;
        QFile trigger(path("fail"));
        if (fail ? !trigger.open(QIODevice::WriteOnly) : trigger.exists() && !trigger.remove())
            noteError("failure trigger: " + trigger.errorString());
    }

    // Why the stick could not be made, or the first thing that went wrong with it since.
    QString error() const { return m_error; }

private:
    static QString toolPath(const QString &tool)
    {
        const QString found = QStandardPaths::findExecutable(tool);
        return found.isEmpty() ? QStandardPaths::findExecutable(tool, {"/usr/sbin", "/sbin"})
                               : found;
    }

    QString path(const QString &name) const { return m_dir->filePath(name); }

    void noteError(const QString &error)
    {
        if (m_error.isEmpty())
            m_error = error;
    }

    // What the process that wrote `pidFile` wrote there; 0 when it wrote nothing yet.
    static pid_t pidIn(const QString &pidFile)
    {
        QFile file(pidFile);
        if (!file.open(QIODevice::ReadOnly))
            return 0;
        bool ok = false;
        const pid_t pid = file.readAll().trimmed().toInt(&ok);
        return ok && pid > 0 ? pid : 0;
    }

    // The process still runs the program it ran when it wrote its pid file: the number was
    // not given to another process since.
    static bool runs(pid_t pid, const QByteArray &program)
    {
        QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
        return pid > 0 && comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == program;
    }

    // Waits up to `ms` for a pid file that a program writes once it is ready; its pid or 0.
    static pid_t waitForPidFile(const QString &pidFile, int ms)
    {
        QElapsedTimer clock;
        clock.start();
        for (;;) {
            if (const pid_t pid = pidIn(pidFile))
                return pid;
            if (clock.elapsed() > ms)
                return 0;
            QThread::msleep(20);
        }
    }

    // Ends a process: it may have ended on its own already; SIGKILL when it does not heed
    // SIGTERM.
    static void end(pid_t pid, const QByteArray &program, int ms)
    {
        if (!runs(pid, program))
            return;
        ::kill(pid, SIGTERM);
        QElapsedTimer clock;
        clock.start();
        while (runs(pid, program) && clock.elapsed() < ms)
            QThread::msleep(20);
        if (runs(pid, program))
            ::kill(pid, SIGKILL);
    }

    static bool waitForEnd(pid_t pid, const QByteArray &program, int ms)
    {
        QElapsedTimer clock;
        clock.start();
        while (runs(pid, program) && clock.elapsed() < ms)
            QThread::msleep(20);
        return !runs(pid, program);
    }

    bool makeStick(int mebibytes, qint64 bytesPerSecond)
    {
        if (m_error = missingTool(); !m_error.isEmpty())
            return false;
        m_dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + "/slowstick-XXXXXX");
        if (!m_dir->isValid()) {
            m_error = "temporary folder: " + m_dir->errorString();
            m_dir.reset();
            return false;
        }
        if (!QDir(m_dir->path()).mkpath("fuse") || !QDir(m_dir->path()).mkpath("mnt")) {
            m_error = "cannot make the stick's folders in " + m_dir->path();
            return false;
        }

        // The file system is made at full speed; the stick slows down once it is mounted. Its
        // bucket holds a fifth of a second's writes: the filter's default, two seconds', would
        // take the first megabytes of every wait at once, and the stick's pace would not be its
        // rate.
        setRate(kFullSpeed);
        QStringList store = {"memory", QString::number(mebibytes) + "M"};
        if (m_keptMebibytes > 0) {
            if (!writeStore())
                return false;
            store = {"python", path("store.py"), "size=" + QString::number(qint64(mebibytes) << 20),
                     "kept=" + QString::number(qint64(m_keptMebibytes) << 20)};
        }
        const QStringList server =
            QStringList {"--unix",           path("nbdkit.sock"), "--pidfile",
                         path("nbdkit.pid"), "--filter=error",    "--filter=rate"} +
            store +
            QStringList {"rate-file=" + path("rate"), "burstiness=0.2", "error-pwrite=EIO",
                         "error-pwrite-rate=100%", "error-pwrite-file=" + path("fail")};
        if (!runTool(toolPath("nbdkit"), server, nullptr, m_error))
            return false;
        m_serverPid = waitForPidFile(path("nbdkit.pid"), kStartMs);
        if (m_serverPid == 0) {
            m_error = "nbdkit did not start";
            return false;
        }

        // nbdfuse stays in the foreground until its folder is unmounted; it writes its pid file
        // once it serves the file.
        QProcess fuse;
        fuse.setProgram(toolPath("nbdfuse"));
        fuse.setArguments({"--pidfile", path("nbdfuse.pid"), path("fuse/stick.img"), "--unix",
                           path("nbdkit.sock")});
        fuse.setStandardInputFile(QProcess::nullDevice());
        fuse.setStandardOutputFile(QProcess::nullDevice());
        fuse.setStandardErrorFile(path("nbdfuse.log"));
        if (!fuse.startDetached()) {
            m_error = "nbdfuse: " + fuse.errorString();
            return false;
        }
        m_fusePid = waitForPidFile(path("nbdfuse.pid"), kStartMs);
        if (m_fusePid == 0) {
            m_error = "nbdfuse did not start: " + QString::fromLocal8Bit(log("nbdfuse.log"));
            return false;
        }
        m_fuseMounted = true;

        if (!runTool(toolPath("losetup"),
                     {"--find", "--show", "--direct-io=on", path("fuse/stick.img")}, &m_device,
                     m_error))
            return false;
        // The loop device falls back to the page cache when the file cannot do direct I/O; the
        // stick would then seem to take every write at once.
        QFile directIo("/sys/block/" + QFileInfo(m_device).fileName() + "/loop/dio");
        if (!directIo.open(QIODevice::ReadOnly) || directIo.readAll().trimmed() != "1") {
            m_error = m_device + " does not use direct I/O over the nbdfuse file";
            return false;
        }
        // Small requests, a few at a time, as a stick takes them over USB: the device's count
        // then grows steadily. Many large requests at once would all wait for the rate filter
        // together and end together, and the count would jump by megabytes a second apart.
        if (!writeQueueSetting("max_sectors_kb", 256) || !writeQueueSetting("nr_requests", 4))
            return false;
        // A stick that wraps around would write the file system's own data over itself as mkfs
        // makes it: one group of blocks, no journal and no backup superblocks keep it all at the
        // start, as a stick's FAT is.
        const QStringList layout = m_keptMebibytes > 0
            ? QStringList {"-b", "4096",
                           "-g", "32768",
                           "-N", "1024",
                           "-O", "^has_journal,sparse_super2,^resize_inode",
                           "-E", "num_backup_sb=0,lazy_itable_init=0,nodiscard"}
            : QStringList {"-E", "lazy_itable_init=0,lazy_journal_init=0,nodiscard"};
        if (!runTool(toolPath("mkfs.ext4"),
                     QStringList {"-q", "-F"} + layout + QStringList {m_device}, nullptr, m_error))
            return false;
        if (::mount(QFile::encodeName(m_device).constData(),
                    QFile::encodeName(path("mnt")).constData(), "ext4", 0, nullptr) != 0) {
            m_error = "mount " + m_device + ": " + qt_error_string(errno);
            return false;
        }
        m_mounted = true;
        // What the mount wrote goes out at full speed, so that the stick starts idle.
        const int folder =
            ::open(QFile::encodeName(path("mnt")).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folder < 0 || ::syncfs(folder) != 0)
            m_error = "syncfs " + path("mnt") + ": " + qt_error_string(errno);
        if (folder >= 0)
            ::close(folder);
        setRate(bytesPerSecond);
        return m_error.isEmpty();
    }

    // nbdkit's python plugin over a store of m_keptMebibytes, which the disk's offsets wrap
    // around.
    bool writeStore()
    {
        QSaveFile file(path("store.py"));
        const QByteArray script = R"(import nbdkit

API_VERSION = 2
size = 0
kept = 0
store = None

def config(key, value):
    global size, kept
    if key == "size":
        size = int(value)
    elif key == "kept":
        kept = int(value)

def config_complete():
    global store
    store = bytearray(kept)

def thread_model():
    return nbdkit.THREAD_MODEL_SERIALIZE_ALL_REQUESTS

def open(readonly):
    return 1

def get_size(h):
    return size

def pread(h, buf, offset, flags):
    done = 0
    while done < len(buf):
        at = (offset + done) % kept
        n = min(len(buf) - done, kept - at)
        buf[done:done + n] = store[at:at + n]
        done += n

def pwrite(h, buf, offset, flags):
    done = 0
    while done < len(buf):
        at = (offset + done) % kept
        n = min(len(buf) - done, kept - at)
        store[at:at + n] = buf[done:done + n]
        done += n
)";
        if (!file.open(QIODevice::WriteOnly) || file.write(script) < 0 || !file.commit()) {
            m_error = "store.py: " + file.errorString();
            return false;
        }
        return true;
    }

    bool writeQueueSetting(const QString &name, int value)
    {
        QFile setting("/sys/block/" + QFileInfo(m_device).fileName() + "/queue/" + name);
        if (!setting.open(QIODevice::WriteOnly) || setting.write(QByteArray::number(value)) < 0 ||
            !setting.flush()) {
            m_error = setting.fileName() + ": " + setting.errorString();
            return false;
        }
        return true;
    }

    QByteArray log(const QString &name) const
    {
        QFile file(path(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray();
    }

    // Runs `umount` on a folder; false when it failed or did not end within `ms`.
    static bool unmount(const QString &folder, int ms, bool lazy = false)
    {
        QProcess process;
        process.start(toolPath("umount"),
                      lazy ? QStringList {"--lazy", folder} : QStringList {folder});
        if (!process.waitForFinished(ms)) {
            process.kill();
            process.waitForFinished(kEndMs);
            return false;
        }
        return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    }

    // Undoes whatever setUp() did, also when it failed half-way or the stick is failing: what
    // is still in memory goes out at full speed, or fails at once; and when the stick does not
    // answer at all, nbdfuse is killed, which fails every request to its file.
    void tearDown()
    {
        if (!m_dir)
            return;
        setRate(kFullSpeed);
        bool clean = true;
        if (m_mounted) {
            if (!unmount(path("mnt"), kUnmountMs)) {
                if (m_fusePid)
                    ::kill(m_fusePid, SIGKILL);
                if (!unmount(path("mnt"), kUnmountMs) && !unmount(path("mnt"), kUnmountMs, true))
                    clean = false;
            }
        }
        if (!m_device.isEmpty()) {
            QString ignored;
            runTool(toolPath("losetup"), {"--detach", m_device}, nullptr, ignored);
        }
        if (m_fuseMounted) {
            if (!unmount(path("fuse"), kUnmountMs) && !unmount(path("fuse"), kUnmountMs, true))
                clean = false;
            // Unmounted, nbdfuse ends by itself once the loop device lets go of its file.
            if (!waitForEnd(m_fusePid, "nbdfuse", kEndMs))
                end(m_fusePid, "nbdfuse", kEndMs);
        }
        if (m_serverPid)
            end(m_serverPid, "nbdkit", kEndMs);
        // A folder still mounted is left behind rather than emptied through the mount.
        m_dir->setAutoRemove(clean);
        m_dir.reset();
    }

    static constexpr qint64 kFullSpeed = qint64(1) << 40;
    static constexpr int kStartMs = 10000;
    static constexpr int kUnmountMs = 20000;
    static constexpr int kEndMs = 5000;

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_error;
    pid_t m_serverPid = 0;
    pid_t m_fusePid = 0;
    bool m_fuseMounted = false;
    QString m_device;
    bool m_mounted = false;
    int m_keptMebibytes = 0;
};
