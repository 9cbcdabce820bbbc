#pragma once

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <cerrno>

#include <sys/mount.h>
#include <unistd.h>

// Runs a system tool; its output, or false with the reason in `error`.
inline bool runTool(const QString &program, const QStringList &arguments, QString *output,
                    QString &error)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        error = program + ": " + QString::fromLocal8Bit(process.readAllStandardError()).trimmed() +
            process.errorString();
        return false;
    }
    if (output)
        *output = QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
    return true;
}

// A small file system in an image file on a loop device, mounted over a folder for the life of
// the object: ext4 or btrfs (which numbers its file systems on its own, not after the device)
// through the kernel, or exFAT (as on most sticks: names that differ only in case are one name,
// and some characters are not allowed) through FUSE. Needs root; error() says why a disk could
// not be had, for the test to skip with.
class LoopDisk
{
public:
    enum class Kind { Ext4, ExFat, Btrfs };

    static QString makeTool(Kind kind)
    {
        switch (kind) {
        case Kind::Ext4:
            return QStringLiteral("mkfs.ext4");
        case Kind::ExFat:
            return QStringLiteral("mkfs.exfat");
        case Kind::Btrfs:
            return QStringLiteral("mkfs.btrfs");
        }
        return QString();
    }

    // Why this machine cannot make or mount a disk of `kind`, or an empty string.
    static QString missingTool(Kind kind)
    {
        QStringList tools = {makeTool(kind), "losetup"};
        if (kind == Kind::ExFat)
            tools << "mount.exfat-fuse";
        for (const QString &tool : tools) {
            if (QStandardPaths::findExecutable(tool, {"/usr/sbin", "/sbin", "/usr/bin"}).isEmpty())
                return tool + " is not installed";
        }
        if (::geteuid() != 0)
            return "mounting a file system image needs root";
        return QString();
    }

    // Makes an empty file system of `kind` in a new image of `mebibytes` (btrfs: 128 at least);
    // an ext4 one with about `inodes` inodes when that is not 0 (the first 11 are the system's).
    static bool makeImage(const QString &image, int mebibytes, Kind kind, QString &error,
                          int inodes = 0)
    {
        const QString path = QStandardPaths::findExecutable(makeTool(kind), {"/usr/sbin", "/sbin"});
        QFile file(image);
        if (!file.open(QIODevice::WriteOnly) || !file.resize(qint64(mebibytes) << 20)) {
            error = image + ": " + file.errorString();
            return false;
        }
        file.close();
        QStringList arguments = {image};
        if (kind == Kind::Ext4)
            arguments = {"-q", "-F", "-E", "lazy_itable_init=0,lazy_journal_init=0"};
        if (kind == Kind::Ext4 && inodes > 0)
            arguments << "-N" << QString::number(inodes);
        if (kind == Kind::Ext4)
            arguments << image;
        else if (kind == Kind::Btrfs)
            arguments = {"-q", "-f", image};
        return runTool(path, arguments, nullptr, error);
    }

    LoopDisk(const QString &image, const QString &folder, Kind kind = Kind::Ext4)
        : m_folder(folder), m_kind(kind)
    {
        m_error = missingTool(kind);
        if (!m_error.isEmpty())
            return;
        const QString fuse =
            QStandardPaths::findExecutable("mount.exfat-fuse", {"/usr/sbin", "/sbin"});
        if (!runTool("losetup", {"--find", "--show", image}, &m_device, m_error))
            return;
        if (kind == Kind::ExFat) {
            m_mounted = runTool(fuse, {m_device, folder}, nullptr, m_error);
            return;
        }
        const QByteArray device = QFile::encodeName(m_device);
        if (::mount(device.constData(), QFile::encodeName(folder).constData(),
                    kind == Kind::Btrfs ? "btrfs" : "ext4", 0, nullptr) != 0) {
            m_error = "mount " + m_device + ": " + qt_error_string(errno);
            return;
        }
        m_mounted = true;
    }
    ~LoopDisk()
    {
        if (m_mounted) {
            QString ignored;
            if (m_kind == Kind::ExFat)
                runTool("umount", {m_folder}, nullptr, ignored);
            else
                ::umount2(QFile::encodeName(m_folder).constData(), 0);
        }
        if (!m_device.isEmpty()) {
            QString ignored;
            runTool("losetup", {"--detach", m_device}, nullptr, ignored);
        }
    }
    LoopDisk(const LoopDisk &) = delete;
    LoopDisk &operator=(const LoopDisk &) = delete;

    bool mounted() const { return m_mounted; }
    QString device() const { return m_device; } // the loop device, "/dev/loopN"
    QString error() const { return m_error; }

private:
    QString m_folder;
    Kind m_kind;
    QString m_device;
    QString m_error;
    bool m_mounted = false;
};
