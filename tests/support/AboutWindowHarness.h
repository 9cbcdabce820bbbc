#pragma once

#include "about/AboutWindow.h"
#include "tests/support/ScriptedServices.h"

#include <QColor>
#include <QPalette>
#include <QPointer>
#include <QTest>

// A fresh about window for each test, shown, with recorded links and message boxes. A test
// class derives from it and calls setUpWindow() from init() and tearDownWindow() from cleanup().
class AboutWindowHarness
{
protected:
    static inline const QColor kBlue {0, 0, 255};
    static inline const QColor kBlack {0, 0, 0};

    static QColor textColour(const QWidget *label)
    {
        return label->palette().color(QPalette::WindowText);
    }

    void setUpWindow()
    {
        m_links.opened.clear();
        m_links.succeed = true;
        m_messages.shown.clear();
        m_window = showWindow();
    }

    void tearDownWindow() { delete m_window; }

    AboutWindow *showWindow()
    {
        auto *window = new AboutWindow(m_links, m_messages);
        window->show();
        if (!QTest::qWaitForWindowExposed(window))
            qFatal("the about window was not shown");
        return window;
    }

    template<class T>
    T *control(const char *name)
    {
        T *found = m_window->findChild<T *>(QLatin1String(name));
        if (!found)
            qFatal("no control %s", name);
        return found;
    }

    RecordingLinkOpener m_links;
    RecordingMessageBoxes m_messages;
    QPointer<AboutWindow> m_window;
};
