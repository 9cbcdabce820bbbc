#include "window/AnimatedPicture.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPainter>
#include <QStyle>

#include <cmath>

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

void AnimationFrame::paintEvent(QPaintEvent *event)
{
    const QPixmap picture = pixmap();
    if (picture.isNull()) {
        QLabel::paintEvent(event);
        return;
    }
    // Whole screen pixels for each of the picture's: 2 x 2 at scale 2; at a scale between, the
    // nearest whole one below, the rest left to the painter.
    const int factor = qMax(1, int(std::floor(devicePixelRatioF() + 0.01)));
    QPixmap sharp =
        picture.scaled(picture.size() * factor, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    sharp.setDevicePixelRatio(factor);
    QPainter painter(this);
    painter.drawPixmap(
        QStyle::alignedRect(layoutDirection(), alignment(), picture.size(), contentsRect()), sharp);
}
