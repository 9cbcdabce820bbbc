#include "window/AnnouncedLabel.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace {

// An alert to a screen reader: AT-SPI readers speak an alert's text when it shows.
class AccessibleAnnouncement : public QAccessibleWidget
{
public:
    explicit AccessibleAnnouncement(QWidget *label)
        : QAccessibleWidget(label, QAccessible::AlertMessage)
    { }

    QString text(QAccessible::Text type) const override
    {
        if (type == QAccessible::Name)
            return static_cast<const QLabel *>(widget())->text();
        return QAccessibleWidget::text(type);
    }
};

QAccessibleInterface *announcementFactory(const QString &className, QObject *object)
{
    if (className == QLatin1String("AnnouncedLabel") && object && object->isWidgetType())
        return new AccessibleAnnouncement(static_cast<QWidget *>(object));
    return nullptr;
}

} // namespace

AnnouncedLabel::AnnouncedLabel(QWidget *parent) : QLabel(parent)
{
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(announcementFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    setTextFormat(Qt::PlainText);
}

void AnnouncedLabel::announce(const QString &text)
{
    if (text == this->text())
        return;
    setText(text);
    if (!isVisible())
        return; // shown with the window, and read with it
    // Shown anew, as the alert it is, where the reader speaks it; an alert event where the
    // platform plays one (Windows).
    QAccessibleEvent shown(this, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&shown);
    QAccessibleEvent alert(this, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
}
