/*
 * Lets a screen reader hear a ShareBar's value as the text the bar shows. The first ShareBar
 * constructed installs a factory that wraps each ShareBar in an accessible progress bar whose
 * value text is the bar's formatted text, while its value interface reports the raw value and
 * range.
 */
#include "window/ShareBar.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace {

class AccessibleShareBar : public QAccessibleWidget, public QAccessibleValueInterface
{
public:
    explicit AccessibleShareBar(QWidget *bar) : QAccessibleWidget(bar, QAccessible::ProgressBar) { }

    QString text(QAccessible::Text type) const override
    {
        // bar()->text() applies the "%p %" format set in the constructor, so the reader hears the
        // percentage rather than the raw step.
        if (type == QAccessible::Value)
            return bar()->text();
        return QAccessibleWidget::text(type);
    }
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QVariant currentValue() const override { return bar()->value(); }
    void setCurrentValue(const QVariant &) override { } // the run sets it, never the reader
    QVariant maximumValue() const override { return bar()->maximum(); }
    QVariant minimumValue() const override { return bar()->minimum(); }
    QVariant minimumStepSize() const override { return 0; }

private:
    const QProgressBar *bar() const { return static_cast<const QProgressBar *>(widget()); }
};

QAccessibleInterface *shareBarFactory(const QString &className, QObject *object)
{
    // Any other class gets nullptr, leaving its interface to Qt's other factories.
    if (className == QLatin1String("ShareBar") && object && object->isWidgetType())
        return new AccessibleShareBar(static_cast<QWidget *>(object));
    return nullptr;
}

} // namespace

ShareBar::ShareBar(QWidget *parent) : QProgressBar(parent)
{
    // A function-local static is initialized once, so the factory is installed once however many
    // bars are built.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(shareBarFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    // Not shown, but what the screen reader hears: "37 %".
    setFormat(QStringLiteral("%p %"));
}
