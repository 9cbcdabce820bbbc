#include "widgets/BoxColour.h"

#include <QLineEdit>
#include <QPalette>
#include <QPlainTextEdit>
#include <QVariant>
#include <QWidget>

namespace {

const char kBoxColourProperty[] = "klovixBoxColour";

template<typename Box>
void setEditableWithColour(Box *box, bool editable)
{
    box->setReadOnly(!editable);
    setBoxColour(box, editable ? BoxColour::Window : BoxColour::ButtonFace);
}

} // namespace

void setBoxColour(QWidget *box, BoxColour colour)
{
    box->setProperty(kBoxColourProperty, int(colour));
    // The window's palette, not the box's own: the box's Base is what this function overrides.
    const QPalette &window = box->window()->palette();
    QPalette boxPalette = box->palette();
    boxPalette.setColor(
        QPalette::Base,
        window.color(colour == BoxColour::Window ? QPalette::Base : QPalette::Button));
    box->setPalette(boxPalette);
}

void reapplyBoxColour(QWidget *box)
{
    const QVariant colour = box->property(kBoxColourProperty);
    if (colour.isValid())
        setBoxColour(box, BoxColour(colour.toInt()));
}

void reapplyBoxColours(const QWidget *window)
{
    // A palette change can come while the window is still making its controls: only the boxes
    // made so far are found.
    for (QWidget *box : window->findChildren<QWidget *>())
        reapplyBoxColour(box);
}

void setBoxEditable(QLineEdit *box, bool editable)
{
    setEditableWithColour(box, editable);
}

void setBoxEditable(QPlainTextEdit *box, bool editable)
{
    setEditableWithColour(box, editable);
}
