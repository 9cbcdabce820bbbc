#include "widgets/BoxColour.h"

#include <QPalette>
#include <QVariant>
#include <QWidget>

namespace {

const char kBoxColourProperty[] = "klovixBoxColour";

} // namespace

void setBoxColour(QWidget *box, BoxColour colour)
{
    box->setProperty(kBoxColourProperty, int(colour));
    // The window's palette, not the box's own: the box's Base is what this function overrides.
    const QPalette &window = box->window()->palette();
    QPalette boxPalette = box->palette();
    boxPalette.setColor(QPalette::Base,
                        window.color(colour == BoxColour::Window ? QPalette::Base
                                                                 : QPalette::Button));
    box->setPalette(boxPalette);
}

void reapplyBoxColour(QWidget *box)
{
    const QVariant colour = box->property(kBoxColourProperty);
    if (colour.isValid())
        setBoxColour(box, BoxColour(colour.toInt()));
}
