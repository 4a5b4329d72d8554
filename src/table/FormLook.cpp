#include "table/FormLook.h"

#include <QWidget>

namespace rm9::table {

QFont MsSansSerif11()
{
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(11);
    return font;
}

void ApplyOuterSize(QWidget& window, const QSize& outer)
{
    const QSize frame = window.frameGeometry().size() - window.geometry().size();
    window.resize((outer - frame).expandedTo(QSize(1, 1)));
}

}  // namespace rm9::table
