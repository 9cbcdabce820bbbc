#pragma once

#include <QEvent>

// Whether `event` is the user's input to a window, which a window that keeps the others from the
// user (a run's progress, a message waiting for an answer) drops for them. The program's own
// events of the same kinds go through: its end on a termination signal closes every window.
inline bool isUserInput(const QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::ContextMenu:
    case QEvent::InputMethod:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::Close:
        return event->spontaneous();
    case QEvent::Shortcut:
    case QEvent::ToolTip: // as no window behind a modal one shows them
        return true;
    default:
        return false;
    }
}
