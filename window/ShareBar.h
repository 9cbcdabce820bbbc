#pragma once

#include <QProgressBar>

// A progress bar whose value a screen reader hears as the percentage the bar shows ("37 %"),
// whatever its steps: Qt's own gives the raw step ("370" of 1000).
class ShareBar : public QProgressBar
{
    Q_OBJECT

public:
    explicit ShareBar(QWidget *parent = nullptr);
};
