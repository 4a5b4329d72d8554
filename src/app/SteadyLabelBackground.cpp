// OpaqueBackground: when a label may paint what lies under it (see
// SteadyLabelBackground.h).

#include "app/SteadyLabelBackground.h"

#include <QFrame>

namespace rm9::app {

namespace {

bool Plain(const QBrush& brush)
{
    return brush.style() == Qt::SolidPattern && brush.isOpaque();
}

bool PaintsItsBackground(const QWidget& w)
{
    return w.autoFillBackground() || w.testAttribute(Qt::WA_StyledBackground)
        || w.testAttribute(Qt::WA_NoSystemBackground) || w.testAttribute(Qt::WA_TranslucentBackground);
}

// A widget between the label and the window that paints nothing over
// `area` (in its own coordinates): a plain widget, or a plain frame whose
// frame lies outside it.
bool PaintsNothingOver(const QWidget& w, const QRect& area)
{
    if (PaintsItsBackground(w))
        return false;
    if (w.metaObject() == &QWidget::staticMetaObject)
        return true;
    return w.metaObject() == &QFrame::staticMetaObject && static_cast<const QFrame&>(w).contentsRect().contains(area);
}

}  // namespace

std::optional<QBrush> OpaqueBackground(const QLabel& label)
{
    if (label.isWindow() || label.testAttribute(Qt::WA_StyledBackground)
        || label.testAttribute(Qt::WA_NoSystemBackground) || label.testAttribute(Qt::WA_TranslucentBackground))
        return std::nullopt;
    if (label.autoFillBackground()) {
        const QBrush own = label.palette().brush(label.backgroundRole());
        return Plain(own) ? std::optional<QBrush>(own) : std::nullopt;
    }
    QRect area = label.rect();
    const QWidget* child = &label;
    for (const QWidget* w = label.parentWidget(); w; child = w, w = w->parentWidget()) {
        area.translate(child->pos());
        if (w->isWindow()) {
            const QBrush window = w->palette().brush(QPalette::Window);
            if (PaintsItsBackground(*w) || !Plain(window) || window != label.palette().brush(QPalette::Window))
                return std::nullopt;
            return window;
        }
        if (!PaintsNothingOver(*w, area))
            return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace rm9::app
