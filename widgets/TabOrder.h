#pragma once

#include <QWidget>

#include <initializer_list>

// Tab goes from each widget to the next one in `order`.
inline void chainTabOrder(std::initializer_list<QWidget *> order)
{
    QWidget *previous = nullptr;
    for (QWidget *widget : order) {
        if (previous)
            QWidget::setTabOrder(previous, widget);
        previous = widget;
    }
}
