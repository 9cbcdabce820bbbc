/*
 * Checks the program's drawings: the animation pictures that animationPicture returns by index,
 * the window icon at its two sizes, and the icon files installed for the desktop theme. Pictures
 * are converted to ARGB32 before they are compared, so pixel values do not depend on the format
 * they were loaded in. The scalable icon is checked by drawing its rectangles here and comparing
 * the result with the 32-pixel drawing. Each theme size must be one of the two drawings, enlarged
 * by a whole factor and centred.
 */
#include "resources/Pictures.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QXmlStreamReader>
#include <QtTest>

namespace {

QImage elementImage(int element)
{
    // The conversion gives every element one format, so images compared with one another and read
    // with pixel() agree in layout.
    return animationPicture(element).toImage().convertToFormat(QImage::Format_ARGB32);
}

// Draws the scalable icon, which is made of one-pixel-high rectangles, into a 32 x 32 image.
QImage drawSquareIcon(const QString &path, QString *error)
{
    // The image starts fully transparent, so any area that no rectangle covers stays transparent,
    // as in the drawing.
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QFile file(path);
    // On an unreadable file the error is set and a null image is returned, which then fails the
    // comparison too.
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return {};
    }
    QPainter painter(&image);
    QXmlStreamReader svg(&file);
    while (!svg.atEnd()) {
        svg.readNext();
        // Only rect elements are drawn, each filled with the colour its fill attribute names; any
        // other element or transform is ignored.
        if (!svg.isStartElement() || svg.name() != QLatin1String("rect"))
            continue;
        const QXmlStreamAttributes a = svg.attributes();
        painter.fillRect(QRect(a.value("x").toInt(), a.value("y").toInt(), a.value("width").toInt(),
                               a.value("height").toInt()),
                         QColor(a.value("fill").toString()));
    }
    // A parse error is reported through error, but the part drawn so far is still returned.
    if (svg.hasError())
        *error = svg.errorString();
    return image;
}

} // namespace

class TestPictures : public QObject
{
    Q_OBJECT

private slots:
    void elementsAreSmallFacesOnATransparentGround();
    void elementsFollowTheAnimationOrder();
    void elementsOutsideTheAnimationAreNull_data();
    void elementsOutsideTheAnimationAreNull();
    void windowIconHasBothSizes();
    void scalableIconIsTheWindowIcon();
    void themeIconsAreTheWindowIconEnlargedByWholePixels_data();
    void themeIconsAreTheWindowIconEnlargedByWholePixels();
};

void TestPictures::elementsAreSmallFacesOnATransparentGround()
{
    for (int element = 0; element < kAnimationElementCount; ++element) {
        const QImage image = elementImage(element);
        QCOMPARE(image.size(), QSize(19, 24));
        QVERIFY(image.hasAlphaChannel());
        for (const QPoint corner : {QPoint(0, 0), QPoint(18, 0), QPoint(0, 23), QPoint(18, 23)})
            QCOMPARE(qAlpha(image.pixel(corner)), 0);
        // A red face: a good part of the drawing is strongly red.
        int opaque = 0;
        int red = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QRgb pixel = image.pixel(x, y);
                if (qAlpha(pixel) == 0)
                    continue;
                ++opaque;
                if (qRed(pixel) > 150 && qGreen(pixel) < 100 && qBlue(pixel) < 100)
                    ++red;
            }
        }
        // 19 x 24 is 456 pixels, so more than 152 must be opaque, and more than a quarter of those
        // must be strongly red.
        QVERIFY2(opaque > 19 * 24 / 3, qPrintable(QString::number(element)));
        QVERIFY2(red > opaque / 4, qPrintable(QString::number(element)));
    }
}

void TestPictures::elementsFollowTheAnimationOrder()
{
    // The smile, the open-eyed laugh and the squinting laugh.
    const QList<QList<int>> groups = {{0, 8, 9, 10}, {1, 3, 5, 7}, {2, 4, 6}};
    // Each group lists elements that must be identical to its first, and the three groups must
    // differ; together they cover indices 0 through 10 once each.
    for (const QList<int> &group : groups) {
        for (int element : group)
            QCOMPARE(elementImage(element), elementImage(group.first()));
    }
    QVERIFY(elementImage(0) != elementImage(1));
    QVERIFY(elementImage(1) != elementImage(2));
    QVERIFY(elementImage(0) != elementImage(2));
}

void TestPictures::elementsOutsideTheAnimationAreNull_data()
{
    QTest::addColumn<int>("element");
    QTest::newRow("-1") << -1;
    // 11 is the index just past the last one the order test covers.
    QTest::newRow("11") << 11;
}

void TestPictures::elementsOutsideTheAnimationAreNull()
{
    QFETCH(int, element);
    QVERIFY(animationPicture(element).isNull());
}

void TestPictures::windowIconHasBothSizes()
{
    const QIcon icon = windowIcon();
    const QList<QSize> sizes = icon.availableSizes();
    QVERIFY(sizes.contains(QSize(16, 16)));
    QVERIFY(sizes.contains(QSize(32, 32)));
    // Each size is a drawing of its own, not the other one scaled.
    for (int size : {16, 32}) {
        const QImage shown = icon.pixmap(QSize(size, size)).toImage();
        // The resource drawings for 16 and 32 are the reference that each pixmap size must match.
        const QImage drawn(QStringLiteral(":/pictures/icon-%1.xpm").arg(size));
        QCOMPARE(shown.convertToFormat(QImage::Format_ARGB32),
                 drawn.convertToFormat(QImage::Format_ARGB32));
    }
}

void TestPictures::scalableIconIsTheWindowIcon()
{
    QString error;
    const QImage drawn =
        drawSquareIcon(QStringLiteral(KLOVIX_ICON_FOLDER "/scalable/klovix.svg"), &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    const QImage icon = QImage(":/pictures/icon-32.xpm").convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(drawn, icon);
}

void TestPictures::themeIconsAreTheWindowIconEnlargedByWholePixels_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("drawing"); // the window icon drawn at this size
    QTest::addColumn<int>("scale");
    // The 16 drawing cannot fill 22 or 24 by a whole factor, so those sizes keep it at scale 1
    // with a border; 48 uses 16 times 3.
    QTest::newRow("16") << 16 << 16 << 1;
    QTest::newRow("22") << 22 << 16 << 1;
    QTest::newRow("24") << 24 << 16 << 1;
    QTest::newRow("32") << 32 << 32 << 1;
    QTest::newRow("48") << 48 << 16 << 3;
    QTest::newRow("64") << 64 << 32 << 2;
    QTest::newRow("128") << 128 << 32 << 4;
    QTest::newRow("256") << 256 << 32 << 8;
}

// Every pixel of a theme icon is a pixel of the drawing, each drawn pixel an exact square of
// scale x scale (no smoothing), and the picture sits in the middle of the icon with transparent
// margins.
void TestPictures::themeIconsAreTheWindowIconEnlargedByWholePixels()
{
    QFETCH(int, size);
    QFETCH(int, drawing);
    QFETCH(int, scale);
    const QImage icon = QImage(QStringLiteral(KLOVIX_ICON_FOLDER "/%1x%1/klovix.png").arg(size))
                            .convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(icon.size(), QSize(size, size));
    const QImage drawn = QImage(QStringLiteral(":/pictures/icon-%1.xpm").arg(drawing))
                             .convertToFormat(QImage::Format_ARGB32);
    // For size 22 with drawing 16 at scale 1, the margin is 3 on each side; the check below fails
    // an odd leftover, which integer division would hide.
    const int margin = (size - drawing * scale) / 2;
    QCOMPARE(margin * 2 + drawing * scale, size);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const QPoint source((x - margin) / scale, (y - margin) / scale);
            // Integer division truncates toward zero, so at scale 2 a pixel one left of the margin
            // would map to source 0; the margin test excludes those pixels.
            const bool inside = x >= margin && y >= margin && drawn.rect().contains(source);
            const QRgb expected = inside ? drawn.pixel(source) : qRgba(0, 0, 0, 0);
            // Pixels that are fully transparent in both images count as equal, whatever colour
            // bits they carry.
            if (icon.pixel(x, y) != expected && qAlpha(icon.pixel(x, y)) + qAlpha(expected) != 0)
                QFAIL(qPrintable(QStringLiteral("pixel %1,%2 is %3, not %4")
                                     .arg(x)
                                     .arg(y)
                                     .arg(icon.pixel(x, y), 8, 16)
                                     .arg(expected, 8, 16)));
        }
    }
}

QTEST_MAIN(TestPictures)
#include "tst_pictures.moc"
