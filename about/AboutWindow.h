#pragma once

#include <QWidget>

#include <array>

class LinkLabel;
class LinkOpener;
class MessageBoxes;
class QFrame;
class QLabel;
class QPlainTextEdit;
class QRect;
class QShortcut;
class QTimer;
class QUrl;

// The help window: what the program does, with a naming example, and the contact links.
//
// It is a top-level window of its own with no owner and no taskbar button, and it deletes itself
// when it is closed: keep it in a QPointer, create it when the pointer is null, and close it when
// the main window closes. A new window always starts narrow with the description shown.
//
// Its controls are children found by their object names; the code calls them by role:
//
//   object name  role
//   Text2        m_descriptionBox       what the program does, with the naming example
//   Picture1     m_portrait             beneath the description, seen once it is hidden
//   Text1        m_otherProgramsBox     the author's other programs, beyond the starting width
//   Frame1       m_contactsFrame        holds the contact lines and the four links
//   Label5       m_contactLines         three lines of text, each ending at a link
//   Label6       m_otherProgramsLink    blinks; widens the window
//   Label9       m_emailLink
//   Label10      m_webPageLink
//   Label4       m_messengerLink
//   Timer1       m_blinkTimer
//
// Esc closes it.
class AboutWindow : public QWidget
{
    Q_OBJECT

public:
    AboutWindow(LinkOpener &links, MessageBoxes &messages, QWidget *parent = nullptr);

protected:
    void changeEvent(QEvent *event) override;

private:
    void createControls();
    void fitLinkLabels();

    std::array<QLabel *, 4> linkLabels() const;

    void widen();
    void blinkOtherProgramsLink();
    void openLink(const QUrl &url); // the e-mail, web page and messenger links

    LinkOpener &m_links;
    MessageBoxes &m_messages;

    QPlainTextEdit *m_otherProgramsBox = nullptr;
    QPlainTextEdit *m_descriptionBox = nullptr;
    QLabel *m_portrait = nullptr;
    QFrame *m_contactsFrame = nullptr;
    QLabel *m_contactLines = nullptr;
    LinkLabel *m_otherProgramsLink = nullptr;
    LinkLabel *m_emailLink = nullptr;
    LinkLabel *m_webPageLink = nullptr;
    LinkLabel *m_messengerLink = nullptr;
    QTimer *m_blinkTimer = nullptr;
    QShortcut *m_closeShortcut = nullptr;
    bool m_wide = false;
};

// Where the left edge of a window's frame goes once the window has grown to the right to
// widenedFrame: where it was, unless the frame would then run past the right edge of the screen's
// available area; then just far enough left to end at that edge, though never past the area's
// left edge nor to the right of where it was.
int leftEdgeAfterWidening(const QRect &widenedFrame, const QRect &available);

// The contact message shown by a click on the main window's animated picture: an invitation to
// reach the author through the messenger, titled with the author's name.
void showContactMessage(MessageBoxes &messages, QWidget *parent);
