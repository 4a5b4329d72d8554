#pragma once

// Paint events of a program's widgets, counted by widget (its class and
// object name) with the pixels they asked for, for the benchmarks that look
// at what the screen is given while the program runs (rm9-loadmeter
// --paint-counts). Watching every event costs time: off for CPU figures.

#include <QEvent>
#include <QObject>
#include <QPaintEvent>
#include <QString>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

namespace rm9::bench {

class PaintCounts final : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType()) {
            Count& c = counts_[QStringLiteral("%1 %2").arg(QString::fromLatin1(watched->metaObject()->className()),
                                                            watched->objectName())];
            ++c.paints;
            for (const QRect& r : static_cast<QPaintEvent*>(event)->region())
                c.pixels += qint64(r.width()) * r.height();
        }
        return false;
    }
    void Clear() { counts_.clear(); }
    // The widgets painted, most often first, a line each: paints and pixels a second.
    void Print(double seconds) const
    {
        std::vector<std::pair<QString, Count>> rows(counts_.begin(), counts_.end());
        std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.second.paints > b.second.paints; });
        for (const auto& [name, c] : rows)
            std::printf("  paints %6.1f/s, %8.0f px/s  %s\n", c.paints / seconds, c.pixels / seconds, qPrintable(name));
    }

private:
    struct Count {
        qint64 paints = 0;
        qint64 pixels = 0;
    };
    std::map<QString, Count> counts_;
};

}  // namespace rm9::bench
