#include "platform/QtMessageBoxes.h"

#include "widgets/UserInput.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QMessageBox>
#include <QWindow>

namespace {

// Shows `box` while the user is at another program: above the program's own windows but not
// over theirs, with the keyboard left where it is, and the taskbar entry asking for attention.
// The box is not yet modal, since the platform activates a modal window as it shows it; its
// modality is kept meanwhile by dropping the input of the program's other windows. Returns
// false once the box was answered, true when the user came back to the program first.
class WaitingBox : public QObject
{
public:
    explicit WaitingBox(QMessageBox &box) : m_box(box) { }

    bool waitForUser(QWidget *parent)
    {
        m_box.setWindowModality(Qt::NonModal);
        m_box.setAttribute(Qt::WA_ShowWithoutActivating);
        QEventLoop loop;
        connect(&m_box, &QDialog::finished, &loop, &QEventLoop::quit);
        connect(qApp, &QGuiApplication::focusWindowChanged, &loop, [&loop](QWindow *focus) {
            if (focus)
                loop.quit();
        });
        qApp->installEventFilter(this);
        m_box.show();
        // The window manager puts a new window on top; the user's program stays over it.
        m_box.lower();
        QApplication::alert(parent ? parent->window() : &m_box);
        loop.exec();
        qApp->removeEventFilter(this);
        m_box.setAttribute(Qt::WA_ShowWithoutActivating, false);
        return m_box.isVisible();
    }

protected:
    bool eventFilter(QObject *receiver, QEvent *event) override
    {
        if (!isUserInput(event) || !receiver->isWidgetType())
            return false;
        auto *widget = static_cast<QWidget *>(receiver);
        if (widget == &m_box || m_box.isAncestorOf(widget))
            return false;
        event->ignore();
        return true;
    }

private:
    QMessageBox &m_box;
};

} // namespace

QString breakingOnlyAtSeparators(const QString &text, const QStringList &paths)
{
    QString result = text;
    for (const QString &path : paths) {
        if (path.size() < 2)
            continue;
        QString joined;
        for (qsizetype i = 0; i < path.size(); ++i) {
            // The layout breaks after a space whatever follows it; a no-break space looks alike.
            joined += path.at(i) == u' ' ? QChar(QChar::Nbsp) : path.at(i);
            if (i + 1 == path.size())
                break;
            // A character that takes two UTF-16 units stays whole.
            if (path.at(i).isHighSurrogate())
                continue;
            joined += path.at(i) == u'/' ? QChar(0x200B) : QChar(0x2060);
        }
        result.replace(path, joined);
    }
    return result;
}

void QtMessageBoxes::showMessageWithPaths(QWidget *parent, const QString &title,
                                          const QString &text, const QStringList &paths)
{
    showMessage(parent, title, breakingOnlyAtSeparators(text, paths));
}

void QtMessageBoxes::showMessage(QWidget *parent, const QString &title, const QString &text)
{
    QMessageBox box(QMessageBox::NoIcon, title, text, QMessageBox::Ok, parent);
    // Messages carry paths and names the user typed; a "<" in them must not turn into markup.
    box.setTextFormat(Qt::PlainText);
    // A message that comes while the user is at another program (the end of a long run) waits
    // for them: a box that took the keyboard would catch keys meant for what they are doing.
    if (!QApplication::activeWindow()) {
        if (!WaitingBox(box).waitForUser(parent))
            return;
        box.hide(); // shown again as modal, now that the user is back
    }
    box.setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    box.exec();
}
