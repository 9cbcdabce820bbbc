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

// Qt reports an object's events only through a valid interface: one that never is keeps the
// element's turns from the screen reader. (No factory answer at all would make it a label.)
class SilentFrame : public QAccessibleWidget
{
public:
    explicit SilentFrame(QWidget *frame) : QAccessibleWidget(frame, QAccessible::NoRole) { }

    bool isValid() const override { return false; }
};

QAccessibleInterface *accessiblePictureFactory(const QString &className, QObject *object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    if (className == QLatin1String("AnimatedPicture"))
        return new AccessiblePicture(static_cast<QWidget *>(object));
    if (className == QLatin1String("AnimationFrame"))
        return new SilentFrame(static_cast<QWidget *>(object));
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
