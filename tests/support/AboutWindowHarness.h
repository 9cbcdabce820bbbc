#pragma once

#include "about/AboutWindow.h"
#include "tests/support/ScriptedServices.h"

#include <QColor>
#include <QImage>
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

    // The colour the label's palette gives its text.
    static QColor textColour(const QWidget *label)
    {
        return label->palette().color(label->foregroundRole());
    }

    // The colour the label's text is drawn in, as it shows on the screen: of the pixels of the
    // rendered label, the one farthest from its background (the inside of a glyph's stroke, where
    // no smoothing blends it with the background).
    static QColor drawnTextColour(QWidget *label)
    {
        const QImage picture = label->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QColor background = label->palette().color(label->backgroundRole());
        const auto distance = [&background](QRgb pixel) {
            return qAbs(qRed(pixel) - background.red()) + qAbs(qGreen(pixel) - background.green()) +
                qAbs(qBlue(pixel) - background.blue());
        };
        QRgb farthest = background.rgb();
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x) {
                if (distance(picture.pixel(x, y)) > distance(farthest))
                    farthest = picture.pixel(x, y);
            }
        }
        return QColor(farthest);
    }

    // Small text at scale 1 may have no pixel wholly inside a stroke: its darkest pixel is then
    // a few steps lighter than the colour it is drawn in, never another colour.
    static bool isDrawnIn(const QColor &drawn, const QColor &colour)
    {
        constexpr int kSmoothing = 16;
        return qAbs(drawn.red() - colour.red()) <= kSmoothing &&
            qAbs(drawn.green() - colour.green()) <= kSmoothing &&
            qAbs(drawn.blue() - colour.blue()) <= kSmoothing;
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
