// Draws the program's SVG icon as PNG files of the icon theme's sizes, and on
// request also as one Windows icon file holding every size:
//   rm9-render-icon ICON.svg OUTDIR SIZE...   writes OUTDIR/<SIZE>x<SIZE>/rm9.png
//   rm9-render-icon --ico FILE.ico ICON.svg OUTDIR SIZE...   and FILE.ico too

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QtEndian>

#include <cstdio>
#include <utility>
#include <vector>

namespace {

void PutLe16(QByteArray& out, quint16 v)
{
    char b[2];
    qToLittleEndian(v, b);
    out.append(b, 2);
}

void PutLe32(QByteArray& out, quint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

// An ICO file whose images are stored as PNG, as Windows reads them since
// Vista: a 6-byte header, one 16-byte entry per image, then the images. A
// width or height of 256 is written as 0.
QByteArray IcoFile(const std::vector<std::pair<int, QByteArray>>& pngs)
{
    QByteArray out;
    PutLe16(out, 0);  // reserved
    PutLe16(out, 1);  // type: icon
    PutLe16(out, quint16(pngs.size()));
    quint32 offset = quint32(6 + 16 * pngs.size());
    for (const auto& [size, png] : pngs) {
        out.append(char(size >= 256 ? 0 : size));
        out.append(char(size >= 256 ? 0 : size));
        out.append(char(0));  // no palette
        out.append(char(0));  // reserved
        PutLe16(out, 1);      // colour planes
        PutLe16(out, 32);     // bits per pixel
        PutLe32(out, quint32(png.size()));
        PutLe32(out, offset);
        offset += quint32(png.size());
    }
    for (const auto& entry : pngs)
        out.append(entry.second);
    return out;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments();
    QString icoFile;
    if (args.size() > 2 && args[1] == QStringLiteral("--ico")) {
        icoFile = args[2];
        args.remove(1, 2);
    }
    if (args.size() < 4) {
        std::fprintf(stderr, "usage: rm9-render-icon [--ico FILE.ico] ICON.svg OUTDIR SIZE...\n");
        return 2;
    }
    QSvgRenderer renderer(args[1]);
    if (!renderer.isValid()) {
        std::fprintf(stderr, "rm9-render-icon: cannot read %s\n", qPrintable(args[1]));
        return 1;
    }
    std::vector<std::pair<int, QByteArray>> pngs;
    for (qsizetype i = 3; i < args.size(); ++i) {
        bool ok = false;
        const int size = args[i].toInt(&ok);
        if (!ok || size <= 0 || size > 1024 || (!icoFile.isEmpty() && size > 256)) {
            std::fprintf(stderr, "rm9-render-icon: bad size %s\n", qPrintable(args[i]));
            return 2;
        }
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            renderer.render(&painter, QRectF(0, 0, size, size));
        }
        const QString folder = QStringLiteral("%1/%2x%2").arg(args[2]).arg(size);
        const QString file = folder + QStringLiteral("/rm9.png");
        if (!QDir().mkpath(folder) || !image.save(file, "PNG")) {
            std::fprintf(stderr, "rm9-render-icon: cannot write %s\n", qPrintable(file));
            return 1;
        }
        if (!icoFile.isEmpty()) {
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, "PNG");
            pngs.emplace_back(size, png);
        }
    }
    if (!icoFile.isEmpty()) {
        QFile out(icoFile);
        if (!out.open(QIODevice::WriteOnly) || out.write(IcoFile(pngs)) < 0 || !out.flush()) {
            std::fprintf(stderr, "rm9-render-icon: cannot write %s\n", qPrintable(icoFile));
            return 1;
        }
    }
    return 0;
}
