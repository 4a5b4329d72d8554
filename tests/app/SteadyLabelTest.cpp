#include "app/MainWindow.h"
#include "app/SteadyLabel.h"
#include "common/Clock.h"
#include "link/ComPorts.h"
#include "sensorarray/IonStore.h"
#include "support/FakePrompts.h"
#include "support/NullPort.h"
#include "table/MeasurementTable.h"
#include "support/ManualClock.h"

#include <QBackingStore>
#include <QCheckBox>
#include <QCoreApplication>
#include <QGlyphRun>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QTemporaryDir>
#include <QTextLayout>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string_view>

namespace rm9::app {
namespace {

// The labels of the main window whose texts change with the measurements,
// one of each kind: big readout, channel readout, channel name, the four
// status panels.
const char* const kChangingLabels[] = {"StaticText24", "StaticText2", "StaticText5", "Panel0",
                                       "Panel1",       "Panel2",      "Panel3"};

// What these labels show: readings (both decimal separators, signs, every
// unit, too long for the narrow labels), channel numbers and names as the
// instrument sends them (Russian ones too), raw bytes, hints, nothing.
const char* const kShownTexts[] = {
    "",
    " 7.000 pX",
    " -0.125 mV",
    " 1234,567 mS",
    " -99999.999 g/l",
    " 0.000 mg/l",
    " 12.345 M/l",
    " 3.500 kg",
    " -1.000 C",
    " 100.000 Om",
    " 42.000 uS",
    " 1.000 [12]",
    "1",
    "8",
    "256",
    "pH  ",
    "Ка+ ",
    "NO3-",
    "Са  ",
    "ЁЖЩЯ",
    "<b>1",
    "A5 0B D2 40 E0 00 00 00 00 70 48 20 20 E4 00 ",
    "A5 0B D2 42 FA AC DA 3F 01 AA BC 20 20 E4 00 ",
    "Печать графика на принтере",
    "Запись графика в файл во внутреннем и текстовом форматах",
    "MAX=Y+dY  MIN=Y-dY",
    "Выбор номера COM порта",
    "КCl ",
    "To AV Ta",
    "Для проекта \"Гексатон\"",
};

QImage Rendered(QWidget& w)
{
    QImage image(w.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::magenta);
    w.render(&image);
    return image;
}

// Pixels that differ, and how far their colour channels are apart at most.
struct Difference {
    int pixels = 0;
    int maxChannel = 0;
};

Difference Compare(const QImage& a, const QImage& b)
{
    Difference d;
    if (a.size() != b.size())
        return {a.width() * a.height() + 1, 255};
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            if (p == q)
                continue;
            ++d.pixels;
            d.maxChannel = std::max({d.maxChannel, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                     std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
        }
    }
    return d;
}

// A plain QLabel set up as `label` is, beside it in the same window (the
// same palette, active or not), showing texts as the characters they are.
std::unique_ptr<QLabel> TwinOf(const QLabel& label)
{
    auto twin = std::make_unique<QLabel>(label.parentWidget());
    twin->setTextFormat(Qt::PlainText);
    twin->setFont(label.font());
    twin->setPalette(label.palette());
    twin->setForegroundRole(label.foregroundRole());
    twin->setBackgroundRole(label.backgroundRole());
    twin->setAutoFillBackground(label.autoFillBackground());
    twin->setFrameShape(label.frameShape());
    twin->setFrameShadow(label.frameShadow());
    twin->setLineWidth(label.lineWidth());
    twin->setMidLineWidth(label.midLineWidth());
    twin->setContentsMargins(label.contentsMargins());
    twin->setAlignment(label.alignment());
    twin->setMargin(label.margin());
    twin->setIndent(label.indent());
    twin->setWordWrap(label.wordWrap());
    twin->setEnabled(label.isEnabled());
    twin->setFixedSize(label.size());
    twin->show();
    return twin;
}

class SteadyLabelTest : public testing::Test {
protected:
    SteadyLabelTest()
    {
        window_.show();
        QCoreApplication::processEvents();
    }

    SteadyLabel* Find(const char* name)
    {
        auto* label = window_.findChild<SteadyLabel*>(QString::fromLatin1(name));
        EXPECT_NE(label, nullptr) << name;
        return label;
    }

    // Every text painted by `label` and by its plain twin, pixel for pixel.
    void ExpectPaintedAsQLabel(SteadyLabel& label, const QStringList& texts)
    {
        const std::unique_ptr<QLabel> twin = TwinOf(label);
        for (const QString& text : texts) {
            label.setText(text);
            twin->setText(text);
            const Difference d = Compare(Rendered(label), Rendered(*twin));
            EXPECT_EQ(d.pixels, 0) << label.objectName().toStdString() << " " << label.width() << "x"
                                   << label.height() << " \"" << text.toStdString() << "\": " << d.pixels
                                   << " pixels differ, by up to " << d.maxChannel;
        }
    }

    testing_support::FakePrompts prompts_;
    ManualClock clock_;
    testing_support::NullPort port_;
    link::ComPortMap ports_;
    table::MeasurementTable table_{prompts_};
    sensorarray::IonStore store_;
    QTemporaryDir dir_;
    MainWindow window_{{prompts_, clock_, port_, ports_, table_, store_, dir_.path(), false}};
};

QStringList ShownTexts()
{
    QStringList texts;
    for (const char* t : kShownTexts)
        texts << QString::fromUtf8(t);
    return texts;
}

// In the window's own sizes and one pixel narrower and wider (the other
// half-pixel when centred; texts that just fit, or just not).
TEST_F(SteadyLabelTest, PaintsEveryShownTextAsQLabelInEachUseOfTheWindow)
{
    for (const char* name : kChangingLabels) {
        SteadyLabel* label = Find(name);
        ASSERT_NE(label, nullptr);
        const QSize laidOut = label->size();
        for (const int dw : {0, -1, 1}) {
            label->setFixedSize(laidOut + QSize(dw, 0));
            ExpectPaintedAsQLabel(*label, ShownTexts());
        }
    }
}

// Every width and height from too small to roomy: texts that just fit or
// just do not (clipped as QLabel clips them, glyph ink beyond the last
// advance included), lines taller than the label.
TEST_F(SteadyLabelTest, PaintsAsQLabelInEveryWidthAndHeight)
{
    const QStringList texts = {QStringLiteral(" -0.125 mV"), QStringLiteral(" 7.000 pX"), QStringLiteral("Ка+ ")};
    for (const char* name : kChangingLabels) {
        SteadyLabel* label = Find(name);
        ASSERT_NE(label, nullptr);
        const QSize laidOut = label->size();
        for (int w = 8; w <= 200; ++w) {
            label->setFixedSize(w, laidOut.height());
            ExpectPaintedAsQLabel(*label, texts);
        }
        for (int h = 6; h <= 50; ++h) {
            label->setFixedSize(laidOut.width(), h);
            ExpectPaintedAsQLabel(*label, texts);
        }
    }
}

// The texts that change with every measurement skip the text engine, kerned
// pairs of letters too: the comparisons above cover the direct painting,
// not only QLabel's.
TEST_F(SteadyLabelTest, PaintsReadingsNumbersAndBytesDirectly)
{
    const char* const texts[] = {" 7.000 pX",
                                 " -0.125 mV",
                                 " 1234,567 mS",
                                 " -99999.999 g/l",
                                 "1",
                                 "256",
                                 "A5 0B D2 40 E0 00 00 00 00 70 48 20 20 E4 00 ",
                                 "A5 0B D2 42 FA AC DA 3F 01 AA BC 20 20 E4 00 ",
                                 "To AV Ta"};
    for (const char* name : kChangingLabels) {
        SteadyLabel* label = Find(name);
        ASSERT_NE(label, nullptr);
        for (const char* text : texts) {
            label->setText(QString::fromLatin1(text));
            EXPECT_TRUE(label->PaintsDirectly()) << name << " \"" << text << "\"";
        }
    }
}

// Whether `font` sets `text` in fewer glyphs than characters: not every face
// has the "fi" ligature (the Windows build's test faces have none).
bool FormsLigature(const QFont& font, const QString& text)
{
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    qsizetype glyphs = 0;
    for (const QGlyphRun& run : layout.glyphRuns())
        glyphs += run.glyphIndexes().size();
    return glyphs < text.size();
}

// What cannot be set character by character is left to QLabel, and still
// looks as QLabel paints it.
TEST_F(SteadyLabelTest, LeavesToQLabelWhatItCannotSetCharacterByCharacter)
{
    struct Case {
        const char* what;
        QString text;
        std::function<void(QLabel&)> setUp;
    };
    const auto none = [](QLabel&) {};
    const Case cases[] = {
        {"ligature", QStringLiteral("fi"), none},
        {"tab", QStringLiteral("1\t2"), none},
        {"two lines", QStringLiteral("1\n2"), none},
        {"combining mark", QStringLiteral("e\u0301"), none},
        {"right to left", QStringLiteral("\u05E9\u05DC\u05D5\u05DD 12"), none},
        {"character of another font", QStringLiteral("\u6F22 1"), none},
        {"disabled", QStringLiteral(" 7.000 pX"), [](QLabel& l) { l.setEnabled(false); }},
        {"underlined",
         QStringLiteral(" 7.000 pX"),
         [](QLabel& l) {
             QFont f = l.font();
             f.setUnderline(true);
             l.setFont(f);
         }},
        {"letter spacing",
         QStringLiteral(" 7.000 pX"),
         [](QLabel& l) {
             QFont f = l.font();
             f.setLetterSpacing(QFont::AbsoluteSpacing, 2);
             l.setFont(f);
         }},
        {"word wrap", QStringLiteral("Запись графика в файл"), [](QLabel& l) { l.setWordWrap(true); }},
        {"style sheet", QStringLiteral(" 7.000 pX"), [](QLabel& l) { l.setStyleSheet("color: red"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SteadyLabel label;
        label.setFixedSize(120, 30);
        label.setFrameShape(QFrame::Panel);
        label.setFrameShadow(QFrame::Sunken);
        label.setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        c.setUp(label);
        label.setText(c.text);
        if (std::string_view(c.what) != "ligature" || FormsLigature(label.font(), c.text)) {
            EXPECT_FALSE(label.PaintsDirectly());
        }
        QLabel plain;
        plain.setFixedSize(label.size());
        plain.setFrameShape(QFrame::Panel);
        plain.setFrameShadow(QFrame::Sunken);
        plain.setAlignment(label.alignment());
        plain.setTextFormat(Qt::PlainText);
        c.setUp(plain);
        plain.setText(c.text);
        EXPECT_EQ(Compare(Rendered(label), Rendered(plain)).pixels, 0);
    }
}

// A label keeps what it learnt of a font only while the font stays. The
// new one is italic: its glyphs reach beyond their advance, and a line that
// fits by its advances alone is still clipped (where QLabel clips it).
TEST_F(SteadyLabelTest, PaintsInANewFontAsQLabel)
{
    SteadyLabel* label = Find("StaticText2");
    ASSERT_NE(label, nullptr);
    ExpectPaintedAsQLabel(*label, {QStringLiteral(" 7.000 pX")});
    QFont f(QStringLiteral("Times New Roman Cyr"));
    f.setPixelSize(12);
    f.setItalic(true);
    label->setFont(f);
    for (int w = 20; w <= 100; ++w) {
        label->setFixedSize(w, 24);
        ExpectPaintedAsQLabel(*label, {QStringLiteral(" 7.000 pX"), QStringLiteral("elf"), QStringLiteral("1 f")});
    }
}

// A channel name comes from the instrument: whatever its bytes, the label
// shows them as characters and never as markup.
TEST_F(SteadyLabelTest, ShowsAChannelNameThatLooksLikeMarkupAsItsCharacters)
{
    window_.findChild<QCheckBox*>(QStringLiteral("CheckBox1"))->setChecked(true);
    QByteArray frame = QByteArray::fromHex("A50BD240E00000000070482020E4");
    frame.replace(9, 4, "<b>1");
    char check = 0;
    for (qsizetype i = 0; i + 1 < frame.size(); ++i)
        check = static_cast<char>(check ^ frame[i]);
    frame[frame.size() - 1] = check;
    window_.ReceiveBytes(frame);
    window_.FlushDisplay();
    SteadyLabel* label = Find("StaticText5");
    ASSERT_NE(label, nullptr);
    ASSERT_EQ(label->text(), QStringLiteral("<b>1"));
    ExpectPaintedAsQLabel(*label, {label->text()});
    QLabel markup(label->parentWidget());
    markup.setFont(label->font());
    markup.setAlignment(label->alignment());
    markup.setFixedSize(label->size());
    markup.setText(label->text());
    markup.show();
    EXPECT_GT(Compare(Rendered(*label), Rendered(markup)).pixels, 0) << "drawn as markup";
}

// Paints waiting in the window's queue, done.
void Settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

// The pixels of `area` of the window as its backing store holds them (what
// goes to the screen); null where the store is not an image.
QImage ScreenPixels(QWidget& window, const QRect& area)
{
    QBackingStore* store = window.backingStore();
    QPaintDevice* device = store ? store->paintDevice() : nullptr;
    if (!device || device->devType() != QInternal::Image)
        return {};
    const auto* image = static_cast<const QImage*>(device);
    const qreal ratio = image->devicePixelRatio();
    return image->copy(QRect(area.topLeft() * ratio, area.size() * ratio));
}

// The objects an event of one type went to, as "class name", in order.
struct SeenEvents : QObject {
    explicit SeenEvents(QEvent::Type type) : type(type) {}
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == type)
            seen << watched->metaObject()->className() + QStringLiteral(" ") + watched->objectName();
        return false;
    }
    QEvent::Type type;
    QStringList seen;
};

// On the screen a new text repaints each changing label alone, nothing under
// it (it is opaque), and only the glyphs it changes; the window then shows
// what it shows with a plain QLabel in its place painted over what lies
// under it.
TEST_F(SteadyLabelTest, PaintsANewTextAloneAndAsAQLabelOverItsBackgroundOnTheScreen)
{
    SeenEvents paints(QEvent::Paint);
    for (const char* name : kChangingLabels) {
        SteadyLabel* label = Find(name);
        ASSERT_NE(label, nullptr);
        const std::unique_ptr<QLabel> twin = TwinOf(*label);
        twin->move(label->pos());
        twin->hide();
        Settle();
        EXPECT_TRUE(label->testAttribute(Qt::WA_OpaquePaintEvent)) << name;
        const QRect area(label->mapTo(&window_, QPoint(0, 0)), label->size());
        // Each text after the one before it, and after itself with one
        // character more.
        QStringList befores;
        QString before = QStringLiteral("#");
        for (const QString& text : ShownTexts()) {
            befores << before << text + QStringLiteral("#");
            before = text;
        }
        for (qsizetype i = 0; i < befores.size(); ++i) {
            const QString text = ShownTexts().at(i / 2);
            label->setText(befores[i]);
            label->show();
            Settle();
            qApp->installEventFilter(&paints);
            label->setText(text);
            Settle();
            qApp->removeEventFilter(&paints);
            const QImage alone = ScreenPixels(window_, area);
            if (alone.isNull())
                GTEST_SKIP() << "the window's backing store is not an image here";
            label->hide();
            twin->setText(text);
            twin->show();
            Settle();
            const Difference d = Compare(alone, ScreenPixels(window_, area));
            EXPECT_EQ(d.pixels, 0) << name << " \"" << text.toStdString() << "\": " << d.pixels
                                   << " pixels differ, by up to " << d.maxChannel;
            twin->hide();
            EXPECT_EQ(paints.seen, QStringList{QStringLiteral("QLabel ") + QLatin1String(name)})
                << name << ": " << paints.seen.join(QStringLiteral(", ")).toStdString();
            paints.seen.clear();
        }
        label->show();
    }
}

// A new text that changes only the last glyph leaves the rest of the label
// as it is on the screen: a pixel away from that glyph, marked in the
// window's backing store, stays marked. (That what stays is right is checked
// above.)
TEST_F(SteadyLabelTest, RepaintsOnlyTheGlyphsANewTextChanges)
{
    SteadyLabel* label = Find("Panel3");  // left-aligned: the first glyphs stay put
    ASSERT_NE(label, nullptr);
    label->setText(QStringLiteral("A5 0B D2 40"));
    Settle();
    label->setText(QStringLiteral("A5 0B D2 41"));
    Settle();
    QBackingStore* store = window_.backingStore();
    QPaintDevice* device = store ? store->paintDevice() : nullptr;
    if (!device || device->devType() != QInternal::Image)
        GTEST_SKIP() << "the window's backing store is not an image here";
    auto* image = static_cast<QImage*>(device);
    const QPoint mark = label->mapTo(&window_, label->contentsRect().topLeft() + QPoint(1, 1)) * image->devicePixelRatio();
    const QRgb marked = qRgb(1, 2, 3);
    image->setPixel(mark, marked);
    label->setText(QStringLiteral("A5 0B D2 42"));
    Settle();
    EXPECT_EQ(image->pixel(mark), marked) << "the whole label was repainted";
    label->update();  // the whole label, frame and all: painted again
    Settle();
    EXPECT_NE(image->pixel(mark), marked);
}

// A new text repaints the label alone: no layout is asked to look at the
// window again, for any of the labels that change with the measurements.
TEST_F(SteadyLabelTest, NewTextsAskNoLayoutAgain)
{
    SeenEvents requests(QEvent::LayoutRequest);
    QCoreApplication::processEvents();
    qApp->installEventFilter(&requests);
    for (const char* name : kChangingLabels) {
        SteadyLabel* label = Find(name);
        ASSERT_NE(label, nullptr);
        label->setText(QStringLiteral(" -1234.567 mS"));
        label->setText(QStringLiteral("8"));
    }
    QCoreApplication::processEvents();
    qApp->removeEventFilter(&requests);
    EXPECT_TRUE(requests.seen.isEmpty()) << requests.seen.join(QStringLiteral(", ")).toStdString();
}

}  // namespace
}  // namespace rm9::app
