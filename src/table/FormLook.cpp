/*
 * Supplies the shared window font, sized in pixels, not points.
 */
#include "table/FormLook.h"

namespace rm9::table {

QFont MsSansSerif11()
{
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(11);
    return font;
}

}  // namespace rm9::table
