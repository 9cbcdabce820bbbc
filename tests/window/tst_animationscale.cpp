// The animated picture at scale 2: each pixel of its elements a 2 x 2 square of one colour, of
// the picture's own colours, as the icons are; smoothing would blend them into new ones.
#include "resources/Pictures.h"
#include "tests/support/Form1Harness.h"

#include <QApplication>
#include <QLabel>
#include <QSet>
#include <QTimer>

class TestAnimationScale : public QObject, public Form1Harness
{
    Q_OBJECT

private slots:
    void init() { setUpWindow(); }
    void cleanup() { tearDownWindow(); }
    void elementsStaySharp_data();
    void elementsStaySharp();
};

void TestAnimationScale::elementsStaySharp_data()
{
    QTest::addColumn<int>("element");
    QTest::newRow("smile") << 0;
    QTest::newRow("laughter") << 1;
    QTest::newRow("squinting laughter") << 2;
}

void TestAnimationScale::elementsStaySharp()
{
    QFETCH(int, element);
    QCOMPARE(m_h->window.devicePixelRatioF(), 2.0);
    m_h->window.findChild<QTimer *>(QStringLiteral("Timer1"))->stop();
    auto *frame = m_h->window.findChild<QLabel *>(QStringLiteral("Image1_%1").arg(element));
    QVERIFY(frame);
    frame->show(); // drawn alone: grab() paints the widget whether or not its turn has come

    const QImage shown = frame->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    const QImage picture =
        animationPicture(element).toImage().convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(shown.size(), frame->size() * 2);
    QVERIFY(frame->width() >= picture.width() && frame->height() >= picture.height());

    // The picture's pixels, each as a square of screen pixels, where the frame draws them.
    const QPoint at(0, (frame->height() - picture.height()) / 2); // left, centred in height
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb wanted = picture.pixel(x, y);
            if (qAlpha(wanted) != 255)
                continue; // the background shows through there
            for (int dy = 0; dy < 2; ++dy) {
                for (int dx = 0; dx < 2; ++dx) {
                    const QRgb got = shown.pixel((at.x() + x) * 2 + dx, (at.y() + y) * 2 + dy);
                    QVERIFY2(got == wanted,
                             qPrintable(QStringLiteral("pixel %1,%2: %3 instead of %4")
                                            .arg(x)
                                            .arg(y)
                                            .arg(got, 8, 16)
                                            .arg(wanted, 8, 16)));
                }
            }
        }
    }
}

int main(int argc, char *argv[])
{
    qputenv("QT_SCALE_FACTOR", "2");
    QApplication application(argc, argv);
    TestAnimationScale test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_animationscale.moc"
