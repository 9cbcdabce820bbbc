#pragma once

#include <QWidget>

class LinkOpener;
class MessageBoxes;

// The help window: what the program does, with a naming example, and the contact links.
class AboutWindow : public QWidget
{
    Q_OBJECT

public:
    AboutWindow(LinkOpener &links, MessageBoxes &messages, QWidget *parent = nullptr);
};

// The contact message shown by a click on the main window's animated picture.
void showContactMessage(MessageBoxes &messages, QWidget *parent);
