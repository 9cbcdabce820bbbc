#pragma once

#include <QWidget>

class LinkLabel;
class LinkOpener;
class MessageBoxes;
class QFrame;
class QLabel;
class QPlainTextEdit;
class QTimer;
class QUrl;

// The help window: what the program does, with a naming example, and the contact links.
//
// It is a top-level window of its own with no owner and no taskbar button, and it deletes itself
// when it is closed: keep it in a QPointer, create it when the pointer is null, and close it when
// the main window closes. A new window always starts narrow with the description shown.
//
// Its controls are children found by their object names: the text boxes "Text1" (the list of the
// author's other programs, beyond the starting width) and "Text2" (the description), the picture
// "Picture1" beneath Text2, the frame "Frame1" with the labels "Label5" (three lines of text),
// "Label6" (the blinking link that widens the window), "Label9" (e-mail), "Label10" (web page) and
// "Label4" (messenger), and the blink timer "Timer1".
class AboutWindow : public QWidget
{
    Q_OBJECT

public:
    AboutWindow(LinkOpener &links, MessageBoxes &messages, QWidget *parent = nullptr);

private:
    void createControls();
    void fitLinkLabels();

    void widen(); // Click of Label6
    void blinkLabel6(); // Timer1
    void openLink(const QUrl &url); // Label9, Label10, Label4

    LinkOpener &m_links;
    MessageBoxes &m_messages;

    QPlainTextEdit *m_text1 = nullptr;
    QPlainTextEdit *m_text2 = nullptr;
    QLabel *m_picture1 = nullptr;
    QFrame *m_frame1 = nullptr;
    QLabel *m_label5 = nullptr;
    LinkLabel *m_label6 = nullptr;
    LinkLabel *m_label9 = nullptr;
    LinkLabel *m_label10 = nullptr;
    LinkLabel *m_label4 = nullptr;
    QTimer *m_timer1 = nullptr;
    bool m_wide = false;
};

// The contact message shown by a click on the main window's animated picture: an invitation to
// reach the author through the messenger, titled with the author's name.
void showContactMessage(MessageBoxes &messages, QWidget *parent);
