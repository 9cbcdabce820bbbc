// Renders the windows to PNG files, so that their look can be checked by eye: every caption and
// text whole and in its place. Usage: klovix_screenshots <folder>. Run it with
// QT_SCALE_FACTOR=2 for the high-density look; the files then end in "@2x".
#include "AboutWindow.h"
#include "LinkOpener.h"
#include "MessageBoxes.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QTest>
#include <QUrl>

#include <cstdio>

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

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "cannot make %s\n", argv[1]);
        return 1;
    }
    Shooter shooter(folder);
    bool ok = shootAboutWindow(shooter);
    return ok ? 0 : 1;
}
