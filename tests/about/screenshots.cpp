// Renders the windows to PNG files, so that their look can be checked by eye: every caption and
// text whole and in its place. Usage: klovix_screenshots <folder> [<site folder>]. Run it with
// QT_SCALE_FACTOR=2 for the high-density look; the files then end in "@2x". With a site folder
// it also renders the real open dialog, started there, and the folder browser, each named after
// the system's locale, which they must not depend on.
#include "about/AboutWindow.h"
#include "dialogs/FileDialogBackend.h"
#include "dialogs/FileDialogService.h"
#include "dialogs/FolderBrowser.h"
#include "dialogs/LinkOpener.h"
#include "dialogs/MessageBoxes.h"
#include "linux/LinuxFileOperations.h"
#include "linux/PosixNameListFiles.h"
#include "platform/QtFileDialogBackend.h"
#include "platform/QtFolderBrowser.h"
#include "platform/QtMessageBoxes.h"
#include "platform/Translations.h"
#include "window/Form1.h"
#include "window/ProgressWindow.h"

#include "engine/ClosingMessage.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <utility>

namespace {

class NoLinks : public LinkOpener
{
public:
    bool openLink(const QUrl &) override { return true; }
};

class NoMessages : public MessageBoxes
{
public:
    void showMessage(QWidget *, const QString &, const QString &) override { }
};

// The open dialog always chooses the one prepared source file.
class ChosenFile : public FileDialogBackend
{
public:
    explicit ChosenFile(const QString &path) : m_path(path) { }
    std::optional<QString> openFileName(const Request &) override { return m_path; }
    std::optional<QString> saveFileName(const Request &) override { return std::nullopt; }

private:
    QString m_path;
};

class NoFolder : public FolderBrowser
{
public:
    QString browseForFolder(QWidget *) override { return QString(); }
};

class Shooter
{
public:
    explicit Shooter(const QString &folder) : m_folder(folder) { }

    bool shoot(QWidget *window, const QString &name)
    {
        QCoreApplication::processEvents();
        const QPixmap picture = window->grab();
        const QString suffix = picture.devicePixelRatio() > 1
            ? QStringLiteral("@%1x").arg(picture.devicePixelRatio())
            : QString();
        const QString path = QDir(m_folder).filePath(name + suffix + QStringLiteral(".png"));
        if (!picture.save(path)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return false;
        }
        std::printf("%s\n", qPrintable(path));
        return true;
    }

private:
    QString m_folder;
};

bool shootAboutWindow(Shooter &shooter)
{
    NoLinks links;
    NoMessages messages;
    AboutWindow about(links, messages);
    about.show();
    if (!QTest::qWaitForWindowExposed(&about))
        return false;
    bool ok = shooter.shoot(&about, QStringLiteral("about-narrow"));
    QTest::mouseClick(about.findChild<QLabel *>(QStringLiteral("Label6")), Qt::LeftButton);
    ok = shooter.shoot(&about, QStringLiteral("about-wide")) && ok;
    return ok;
}

// The main window at start, after a source file is chosen, in list mode with a few names, and
// in keep-name mode.
bool shootMainWindow(Shooter &shooter)
{
    // Choosing a file only reads its path, so the pictures can show a tidy one that need not
    // exist; nothing is ever written.
    const QString source = QStringLiteral("/home/anna/Сайт/ds.htm");
    ChosenFile dialogs(source);
    FileDialogService fileDialogs(dialogs, QDir::tempPath());
    NoFolder folderBrowser;
    NoMessages messages;
    NoLinks links;
    LinuxFileOperations files;
    PosixNameListFiles nameLists;
    Form1 window({fileDialogs, folderBrowser, messages, links, files, nameLists, QDir::tempPath()});
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return false;
    const auto control = [&window](const char *name) {
        return window.findChild<QWidget *>(QLatin1String(name));
    };

    bool ok = shooter.shoot(&window, QStringLiteral("main-start"));
    // The source chosen, then the names of the about window's example: ds2ty.htm to ds10ty.htm.
    static_cast<QPushButton *>(control("Command6"))->click();
    for (const auto &[box, text] : {std::pair {"Text1", "2"}, {"Text6", "ty"}, {"Text2", "9"}}) {
        auto *edit = static_cast<QLineEdit *>(control(box));
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, QLatin1String(text));
    }
    static_cast<QPushButton *>(control("Command1"))->setFocus();
    ok = shooter.shoot(&window, QStringLiteral("main-source")) && ok;

    auto *listMode = static_cast<QCheckBox *>(control("Check3"));
    listMode->click();
    QWidget *list = control("Text4");
    list->setFocus();
    for (const char *name : {"index", "about", "contacts"}) {
        QTest::keyClicks(list, QLatin1String(name));
        QTest::keyClick(list, Qt::Key_Return);
    }
    ok = shooter.shoot(&window, QStringLiteral("main-list")) && ok;

    listMode->click();
    static_cast<QCheckBox *>(control("Check1"))->click();
    static_cast<QCheckBox *>(control("Check2"))->click();
    ok = shooter.shoot(&window, QStringLiteral("main-keepname")) && ok;
    return ok;
}

// A made-up run at a steady pace, for the progress window's pictures.
struct PacedRun
{
    const char *name; // of the picture
    qint64 planned;
    qint64 sourceBytes;
    qint64 writtenPerSecond;
    qint64 onDevicePerSecond;
    const char *copyName; // with %1 for the copy's number
    int shotAtMs;
};

// The progress window of a run told as the copying threads would tell it, in real time, so that
// the window works out its speed and time left itself; its picture is taken once the run has gone
// on for a while. A run whose copies end before then is shown waiting for the device.
bool shootProgressWindow(Shooter &shooter, const PacedRun &run)
{
    RunProgress progress(run.planned);
    progress.runStarted(run.planned, run.sourceBytes);
    progress.copyStarted(QString::fromUtf8(run.copyName).arg(1));
    const qint64 total = run.planned * run.sourceBytes;
    qint64 written = 0;
    bool waiting = false;
    QElapsedTimer clock;
    clock.start();
    QTimer feed;
    QObject::connect(&feed, &QTimer::timeout, [&] {
        const double seconds = double(clock.elapsed()) / 1000;
        const qint64 now = std::min(total, qint64(double(run.writtenPerSecond) * seconds));
        for (qint64 copy = written / run.sourceBytes; copy < now / run.sourceBytes; ++copy) {
            progress.copyFinished(true);
            if (copy + 1 < run.planned)
                progress.copyStarted(QString::fromUtf8(run.copyName).arg(copy + 2));
        }
        progress.bytesWritten(now - written);
        written = now;
        if (written == total && !waiting) {
            waiting = true;
            progress.waitForDeviceStarted(true);
        }
        progress.bytesOnDevice(std::min(now, qint64(double(run.onDevicePerSecond) * seconds)));
    });
    feed.start(50);
    ProgressWindow window(nullptr, progress, clock);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return false;
    QTest::qWait(std::max<int>(0, run.shotAtMs - int(clock.elapsed())));
    return shooter.shoot(&window, QString::fromUtf8(run.name));
}

bool shootProgressWindows(Shooter &shooter)
{
    constexpr qint64 kMiB = qint64(1) << 20;
    const PacedRun runs[] = {
        // Many small copies: the web page of the main window's pictures, two thousand times.
        {"progress-small", 2000, 51500, 150 * 51500, 150 * 51500, "ds%1ty.htm", 4000},
        // Large copies, written faster than the device takes them.
        {"progress-large", 10, 2048 * kMiB, 480 * kMiB, 200 * kMiB, "отпуск%1.mkv", 4600},
        // The copies are made, and the run has waited for the device long enough to tell the
        // time left.
        {"progress-writeout", 3, 1024 * kMiB, 1536 * kMiB, 200 * kMiB, "отпуск%1.mkv", 5600},
    };
    bool ok = true;
    for (const PacedRun &run : runs)
        ok = shootProgressWindow(shooter, run) && ok;
    return ok;
}

// The closing message of a run whose wait for the device was stopped, into a folder with a long
// path, as the real message box shows it: the path breaks only after a "/".
bool shootClosingMessage(Shooter &shooter)
{
    CopyRequest request;
    request.mode = CopyMode::NumberedFlat;
    request.outputFolder = QStringLiteral(
        "/home/anna/Рабочий стол/Сайт школы № 57 — весна 2026/страницы для проверки учителем");
    CopyOutcome outcome;
    outcome.planned = 40;
    outcome.made = 40;
    outcome.writeOut = FileStatus::of(FileProblem::Cancelled);
    bool ok = false;
    QTimer::singleShot(0, [&shooter, &ok] {
        for (QWidget *window : QApplication::topLevelWidgets()) {
            if (auto *box = qobject_cast<QMessageBox *>(window); box && box->isVisible()) {
                ok = shooter.shoot(box, QStringLiteral("message-long-path"));
                box->accept();
            }
        }
    });
    QtMessageBoxes messages;
    messages.showMessageWithPaths(nullptr, kApplicationTitle, closingMessage(request, outcome),
                                  {request.outputFolder});
    return ok;
}

// Acts on the next file dialog once it is up and has listed its folder.
void whenDialogShows(const std::function<void(QFileDialog &)> &act)
{
    auto *poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, act] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        const auto *view = dialog ? dialog->findChild<QTreeView *>() : nullptr;
        if (!view || !dialog->isVisible() || view->model()->rowCount(view->rootIndex()) == 0)
            return;
        poll->deleteLater();
        poll->stop();
        QTest::qWait(500); // the dialog fits its columns to the folder that it has read
        act(*dialog);
    });
    poll->start(50);
}

// The open dialog as "Выбор файла" shows it, then the folder browser of "Выбор папки".
bool shootFileDialogs(Shooter &shooter, const QString &siteFolder)
{
    QTimer::singleShot(60000, [] {
        std::fprintf(stderr, "a file dialog did not come up\n");
        std::_Exit(1);
    });
    const QString locale = QLocale::system().name() == QLatin1String("C")
        ? QStringLiteral("c")
        : QLocale::system().name().section(u'_', 0, 0);
    QtFileDialogBackend dialogs;
    FileDialogService fileDialogs(dialogs, siteFolder);
    QtFolderBrowser folderBrowser;
    NoMessages messages;
    NoLinks links;
    LinuxFileOperations files;
    PosixNameListFiles nameLists;
    Form1 window({fileDialogs, folderBrowser, messages, links, files, nameLists, siteFolder});
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return false;

    bool ok = true;
    whenDialogShows([&](QFileDialog &dialog) {
        ok = shooter.shoot(&dialog, QStringLiteral("dialog-open-") + locale) && ok;
        // Typed as a user does; the Enter key opens it.
        auto *name = dialog.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        QTest::keyClicks(name, QStringLiteral("ds.htm"));
        QTest::keyClick(name, Qt::Key_Return);
    });
    window.findChild<QPushButton *>(QStringLiteral("Command6"))->click();
    whenDialogShows([&](QFileDialog &dialog) {
        ok = shooter.shoot(&dialog, QStringLiteral("dialog-folder-") + locale) && ok;
        dialog.reject();
    });
    window.findChild<QPushButton *>(QStringLiteral("Command3"))->click();
    return ok;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: %s <folder> [<site folder>]\n", argv[0]);
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "cannot make %s\n", argv[1]);
        return 1;
    }
    Shooter shooter(folder);
    bool ok = shootAboutWindow(shooter);
    ok = shootMainWindow(shooter) && ok;
    ok = shootProgressWindows(shooter) && ok;
    ok = shootClosingMessage(shooter) && ok;
    if (argc == 3) {
        installTranslations(app);
        ok = shootFileDialogs(shooter, QString::fromLocal8Bit(argv[2])) && ok;
    }
    return ok ? 0 : 1;
}
