// Draws the program's SVG icon as PNG files of the icon theme's sizes:
//   rm9-render-icon ICON.svg OUTDIR SIZE...   writes OUTDIR/<SIZE>x<SIZE>/rm9.png

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>

// Returns 2 for bad arguments or a bad size, 1 when the icon cannot be read or a picture cannot be
// written, and 0 when every size is done. Sizes are handled in order, so pictures written before a
// failure stay on disk.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    // The program's own name counts as the first argument, so four means at least one size.
    if (args.size() < 4) {
        std::fprintf(stderr, "usage: rm9-render-icon ICON.svg OUTDIR SIZE...\n");
        return 2;
    }
    QSvgRenderer renderer(args[1]);
    if (!renderer.isValid()) {
        std::fprintf(stderr, "rm9-render-icon: cannot read %s\n", qPrintable(args[1]));
        return 1;
    }
    for (qsizetype i = 3; i < args.size(); ++i) {
        bool ok = false;
        const int size = args[i].toInt(&ok);
        if (!ok || size <= 0 || size > 1024) {
            std::fprintf(stderr, "rm9-render-icon: bad size %s\n", qPrintable(args[i]));
            return 2;
        }
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds uninitialised pixels, which would show wherever the icon does not
        // paint.
        image.fill(Qt::transparent);
        {
            // The inner block destroys the painter, which ends painting before the image is saved.
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            renderer.render(&painter, QRectF(0, 0, size, size));
        }
        // Size 48 with OUTDIR "out" gives out/48x48, as %2 is used twice.
        const QString folder = QStringLiteral("%1/%2x%2").arg(args[2]).arg(size);
        const QString file = folder + QStringLiteral("/rm9.png");
        if (!QDir().mkpath(folder) || !image.save(file, "PNG")) {
            std::fprintf(stderr, "rm9-render-icon: cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    return 0;
}
