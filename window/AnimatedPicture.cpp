#include "window/AnimatedPicture.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace {

class AccessiblePicture : public QAccessibleWidget
{
public:
    explicit AccessiblePicture(QWidget *picture) : QAccessibleWidget(picture, QAccessible::Graphic)
    { }

    int childCount() const override { return 0; }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
};

QAccessibleInterface *accessiblePictureFactory(const QString &className, QObject *object)
{
    if (className == QLatin1String("AnimatedPicture") && object && object->isWidgetType())
        return new AccessiblePicture(static_cast<QWidget *>(object));
    return nullptr;
}

} // namespace

AnimatedPicture::AnimatedPicture(QWidget *parent) : QWidget(parent)
{
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(accessiblePictureFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
}
