// Build tool: turns an XPM drawing into the icon files of the desktop's icon theme, which does
// not reliably read XPM.
//
//   klovix_xpm2png <in.xpm> <out.png> [--scale N] [--canvas S]
//       a PNG, every pixel made an N x N square (never smoothed: pixel art stays crisp), laid in
//       the middle of a transparent S x S canvas when S is given;
//   klovix_xpm2png <in.xpm> <out.svg>
//       an SVG of the same pixels as squares, one rectangle per run of a colour along a row, so
//       that it stays sharp at any size.
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QString>

#include <cstdio>
#include <cstring>

namespace {

QImage scaledByWhole(const QImage &image, int scale)
{
    QImage scaled(image.size() * scale, QImage::Format_ARGB32);
    for (int y = 0; y < scaled.height(); ++y) {
        for (int x = 0; x < scaled.width(); ++x)
            scaled.setPixel(x, y, image.pixel(x / scale, y / scale));
    }
    return scaled;
}

QByteArray squaresSvg(const QImage &image, const QString &source)
{
    QByteArray svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    svg += "<!-- Klovix icon: " + QFile::encodeName(source).split('/').last() +
        ", drawn square by square (made at build time). -->\n";
    const QByteArray width = QByteArray::number(image.width());
    const QByteArray height = QByteArray::number(image.height());
    svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + width + "\" height=\"" + height +
        "\" viewBox=\"0 0 " + width + ' ' + height + "\" shape-rendering=\"crispEdges\">\n";
    for (int y = 0; y < image.height(); ++y) {
        int x = 0;
        while (x < image.width()) {
            const QRgb colour = image.pixel(x, y);
            int end = x + 1;
            while (end < image.width() && image.pixel(end, y) == colour)
                ++end;
            if (qAlpha(colour) != 0) {
                QByteArray fill = QColor(colour).name().toUpper().toLatin1();
                QByteArray opacity;
                if (qAlpha(colour) != 255)
                    opacity = " fill-opacity=\"" + QByteArray::number(qAlpha(colour) / 255.0) + '"';
                svg += "  <rect x=\"" + QByteArray::number(x) + "\" y=\"" + QByteArray::number(y) +
                    "\" width=\"" + QByteArray::number(end - x) + "\" height=\"1\" fill=\"" + fill +
                    '"' + opacity + "/>\n";
            }
            x = end;
        }
    }
    svg += "</svg>\n";
    return svg;
}

int usage(const char *program)
{
    std::fprintf(stderr,
                 "usage: %s <in.xpm> <out.png> [--scale N] [--canvas S]\n"
                 "       %s <in.xpm> <out.svg>\n",
                 program, program);
    return 2;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc < 3)
        return usage(argv[0]);
    const QString input = QString::fromLocal8Bit(argv[1]);
    const QString output = QString::fromLocal8Bit(argv[2]);
    int scale = 1;
    int canvas = 0;
    for (int i = 3; i < argc; i += 2) {
        if (i + 1 >= argc)
            return usage(argv[0]);
        bool ok = false;
        const int value = QByteArray(argv[i + 1]).toInt(&ok);
        if (!ok || value < 1)
            return usage(argv[0]);
        if (std::strcmp(argv[i], "--scale") == 0)
            scale = value;
        else if (std::strcmp(argv[i], "--canvas") == 0)
            canvas = value;
        else
            return usage(argv[0]);
    }

    const QImage image = QImage(input, "XPM").convertToFormat(QImage::Format_ARGB32);
    if (image.isNull()) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }

    if (output.endsWith(QLatin1String(".svg"))) {
        if (scale != 1 || canvas != 0)
            return usage(argv[0]);
        QFile file(output);
        if (!file.open(QIODevice::WriteOnly) || file.write(squaresSvg(image, input)) < 0 ||
            !file.flush()) {
            std::fprintf(stderr, "cannot write %s\n", argv[2]);
            return 1;
        }
        return 0;
    }

    QImage picture = scaledByWhole(image, scale);
    if (canvas != 0) {
        // Centred by whole pixels; a margin that does not split evenly would leave the picture
        // off-centre, so it is refused.
        const int marginX = canvas - picture.width();
        const int marginY = canvas - picture.height();
        if (marginX < 0 || marginY < 0 || marginX % 2 != 0 || marginY % 2 != 0) {
            std::fprintf(stderr, "a %dx%d picture does not sit in the middle of %dx%d\n",
                         picture.width(), picture.height(), canvas, canvas);
            return 1;
        }
        QImage framed(canvas, canvas, QImage::Format_ARGB32);
        framed.fill(Qt::transparent);
        QPainter painter(&framed);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(marginX / 2, marginY / 2, picture);
        painter.end();
        picture = framed;
    }
    if (!picture.save(output, "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
