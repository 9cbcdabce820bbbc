#pragma once

#include <QLabel>

// A label that reacts to a click like a button does: pressed and released over it with the left
// mouse button. The about window's links are labels of this kind.
//
// Its text is drawn in its palette's link colour (QPalette::Link). To the mouse it stays a label;
// from the keyboard it is reached with Tab (a click does not take the focus) and opened with Enter
// or Space, and a screen reader is told that it is a link that can be pressed.
class LinkLabel : public QLabel
{
    Q_OBJECT

public:
    explicit LinkLabel(const QString &text, QWidget *parent = nullptr);

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_pressed = false;
};
