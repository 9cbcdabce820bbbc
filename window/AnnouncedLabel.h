#pragma once

#include <QLabel>

// A label whose every change of text a screen reader announces, as it announces an alert that
// shows: the phase of a run ("Сохранение на диск…"), which a change of a label's name alone would
// leave unsaid. Its text is set through announce(), and announced only when it changes.
class AnnouncedLabel : public QLabel
{
    Q_OBJECT

public:
    explicit AnnouncedLabel(QWidget *parent = nullptr);

    void announce(const QString &text);
};
