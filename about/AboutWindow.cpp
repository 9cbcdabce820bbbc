#include "AboutWindow.h"

#include "LinkOpener.h"
#include "MessageBoxes.h"

AboutWindow::AboutWindow(LinkOpener &links, MessageBoxes &messages, QWidget *parent)
    : QWidget(parent)
{
    Q_UNUSED(links);
    Q_UNUSED(messages);
}

void showContactMessage(MessageBoxes &messages, QWidget *parent)
{
    Q_UNUSED(messages);
    Q_UNUSED(parent);
}
