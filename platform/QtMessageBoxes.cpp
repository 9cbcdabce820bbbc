#include "platform/QtMessageBoxes.h"

#include <QMessageBox>

void QtMessageBoxes::showMessage(QWidget *parent, const QString &title, const QString &text)
{
    QMessageBox box(QMessageBox::NoIcon, title, text, QMessageBox::Ok, parent);
    // Messages carry paths and names the user typed; a "<" in them must not turn into markup.
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    box.exec();
}
