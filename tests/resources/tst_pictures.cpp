#include "resources/Pictures.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QXmlStreamReader>
#include <QtTest>

namespace {

QImage elementImage(int element)
{
    return animationPicture(element).toImage().convertToFormat(QImage::Format_ARGB32);
}

// Draws the scalable icon, which is made of one-pixel-high rectangles, into a 32 x 32 image.
QImage drawSquareIcon(const QString &path, QString *error)
{
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return {};
    }
    QPainter painter(&image);
    QXmlStreamReader svg(&file);
    while (!svg.atEnd()) {
        svg.readNext();
        if (!svg.isStartElement() || svg.name() != QLatin1String("rect"))
            continue;
        const QXmlStreamAttributes a = svg.attributes();
        painter.fillRect(QRect(a.value("x").toInt(), a.value("y").toInt(), a.value("width").toInt(),
                               a.value("height").toInt()),
                         QColor(a.value("fill").toString()));
    }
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
        QVERIFY2(opaque > 19 * 24 / 3, qPrintable(QString::number(element)));
        QVERIFY2(red > opaque / 4, qPrintable(QString::number(element)));
    }
}

void TestPictures::elementsFollowTheAnimationOrder()
{
    // The smile, the open-eyed laugh and the squinting laugh.
    const QList<QList<int>> groups = {{0, 8, 9, 10}, {1, 3, 5, 7}, {2, 4, 6}};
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
        const QImage drawn(QStringLiteral(":/pictures/icon-%1.xpm").arg(size));
        QCOMPARE(shown.convertToFormat(QImage::Format_ARGB32),
                 drawn.convertToFormat(QImage::Format_ARGB32));
    }
}

void TestPictures::scalableIconIsTheWindowIcon()
{
    QString error;
    const QImage drawn = drawSquareIcon(QStringLiteral(KLOVIX_SCALABLE_ICON), &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    const QImage icon = QImage(":/pictures/icon-32.xpm").convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(drawn, icon);
}

QTEST_MAIN(TestPictures)
#include "tst_pictures.moc"
