#pragma once

#include <QLabel>
#include <QWidget>

// The animated picture beside the name row, `Image1`: its elements are labels that take turns
// at the same place inside it, one shown at a time. To a screen reader it is one picture with
// the picture's accessible name, whichever element shows; the elements, ten of them hidden at
// any moment, have no node of their own.
class AnimatedPicture : public QWidget
{
    Q_OBJECT

public:
    explicit AnimatedPicture(QWidget *parent = nullptr);
};

// One element of the animated picture. It takes its turn by being shown and hidden four times a
// second; a screen reader hears nothing of that (Qt would report each as an object shown or
// hidden): it has no accessible node at all, and the picture stays one unchanging image.
// At a scale of 2 or more its pixels are enlarged whole, each to a square of screen pixels, as
// the icons are, never smoothed into a blur.
class AnimationFrame : public QLabel
{
    Q_OBJECT

public:
    explicit AnimationFrame(QWidget *picture) : QLabel(picture) { }

protected:
    void paintEvent(QPaintEvent *event) override;
};
