#include "about/ProgramIcon.h"

#include <QPainter>
#include <QSvgRenderer>

// The resource lives in a static library: nothing refers to its object file,
// so it is registered by hand before the first use.
static void InitAboutResources()
{
    Q_INIT_RESOURCE(about);
}

namespace rm9::about {

QPixmap ProgramIconPixmap(int size)
{
    static const bool registered = (InitAboutResources(), true);
    Q_UNUSED(registered);
    QSvgRenderer renderer(QStringLiteral(":/rm9/about/ProgramIcon.svg"));
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, QRectF(0, 0, size, size));
    return pixmap;
}

QIcon ProgramIcon()
{
    // Drawn at the usual sizes from the drawing itself, so the icon does not
    // depend on the SVG icon-engine plug-in being installed.
    QIcon icon;
    for (int size : {16, 20, 24, 32, 48, 64, 128, 256})
        icon.addPixmap(ProgramIconPixmap(size));
    return icon;
}

}  // namespace rm9::about
