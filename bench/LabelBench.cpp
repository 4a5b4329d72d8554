// The texts of one display frame of a recording, on the screen: the big
// readout, three channel readouts and status panels 0, 1 and 3 get new texts
// and the event loop paints them (offscreen), set up as in the main window.
// Labels as QLabels whose size may change (0: what the window had), as
// QLabels of plain text and a fixed size (1: what the size alone saves) and
// as SteadyLabels of a fixed size (2: what the window has).
#include "app/SteadyLabel.h"

#include <QApplication>
#include <QLabel>
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

struct Frame {
    QWidget window;
    std::vector<QLabel*> labels;

    explicit Frame(int kind)
    {
        const bool fixed = kind >= 1;
        QFont font(QStringLiteral("Times New Roman Cyr"));
        font.setPixelSize(13);
        window.setFont(font);
        window.resize(590, 442);
        // Each label in a box of its own, as the window holds them.
        const auto add = [&](QRect place, Qt::Alignment align) {
            auto* box = new QWidget(&window);
            box->setGeometry(place);
            QLabel* label = kind == 2 ? new rm9::app::SteadyLabel(box) : new QLabel(box);
            label->setGeometry(box->rect());
            if (fixed) {
                label->setTextFormat(Qt::PlainText);
                label->setFixedSize(box->size());
            }
            label->setAlignment(align);
            label->setFrameShape(QFrame::Panel);
            label->setFrameShadow(QFrame::Sunken);
            label->setAutoFillBackground(true);
            labels.push_back(label);
            return label;
        };
        QLabel* big = add(QRect(398, 3, 179, 42), Qt::AlignLeft | Qt::AlignVCenter);
        big->setMargin(0);
        big->setIndent(0);
        QPalette palette = big->palette();
        palette.setColor(QPalette::Window, Qt::black);
        palette.setColor(QPalette::WindowText, QColor(0, 255, 0));
        big->setPalette(palette);
        QFont readoutFont(QStringLiteral("Courier New"));
        readoutFont.setPixelSize(24);
        readoutFont.setBold(true);
        big->setFont(readoutFont);
        for (int k = 0; k < 3; ++k)
            add(QRect(2, 110 + 40 * k, 91, 17), Qt::AlignRight | Qt::AlignVCenter);
        add(QRect(0, 423, 100, 19), Qt::AlignRight | Qt::AlignVCenter);
        add(QRect(102, 423, 14, 19), Qt::AlignHCenter | Qt::AlignVCenter);
        add(QRect(420, 423, 170, 19), Qt::AlignLeft | Qt::AlignVCenter);
        window.show();
        QCoreApplication::processEvents();
    }
};

void BM_FrameTexts(benchmark::State& state)
{
    Frame frame(static_cast<int>(state.range(0)));
    // The chart's frame runs just before the texts' and leaves the caches
    // cold: so does this, outside the time measured (cold:1).
    std::vector<char> other(state.range(1) ? 16 << 20 : 0);
    int n = 0;
    for (auto _ : state) {
        if (!other.empty()) {
            state.PauseTiming();
            std::fill(other.begin(), other.end(), static_cast<char>(n));
            benchmark::DoNotOptimize(other.data());
            state.ResumeTiming();
        }
        ++n;
        const QString reading = QStringLiteral(" %1 mV").arg(n * 0.001 - 500, 0, 'f', 3);
        for (int i = 0; i < 5; ++i)
            frame.labels[static_cast<size_t>(i)]->setText(reading);
        frame.labels[5]->setText(QString::number(n % 8 + 1));
        const QString byte = QString::number(n % 256, 16).toUpper().rightJustified(2, QLatin1Char('0'));
        frame.labels[6]->setText(QStringLiteral("A5 0B D2 40 E0 00 00 00 %1 70 48 20 20 E4 00 ").arg(byte));
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_FrameTexts)
    ->ArgsProduct({{0, 1, 2}, {0, 1}})
    ->ArgNames({"labels", "cold"})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
