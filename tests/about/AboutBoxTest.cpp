/*
 * Tests the about window, the developers window it opens, the affiliate window and the program
 * icon. Many checks compare fixed properties of a freshly built window: positions, colours, fonts
 * and texts. The two tests that open the developers window have to run modal loops, so they queue
 * their steps on zero timers first and compare the noted values after the loops have ended.
 */
#include "about/DevelopersBox.h"
#include "about/ProgramIcon.h"
#include "about/AffiliateBox.h"
#include "about/AboutBox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <gmock/gmock.h>

namespace rm9::about {
namespace {

QColor TextColour(const QLabel* label)
{
    // Reads the colour from the palette, so no window has to be shown or drawn.
    return label->palette().color(QPalette::WindowText);
}

// The window's control with the identifier `name`.
template <typename T>
T* Control(const QWidget& window, const char* name)
{
    // A control of another type gives null as well. The check is an EXPECT because ASSERT cannot
    // be used in a function that returns a value; tests that read through the pointer guard it
    // themselves.
    auto* control = window.findChild<T*>(QLatin1String(name));
    EXPECT_NE(control, nullptr) << name;
    return control;
}

TEST(AboutBox, ShowsProductAndVersionBesideTheIconAndMakerTexts)
{
    AboutBox about;
    auto* panel = Control<QFrame>(about, "Panel1");
    auto* icon = Control<QLabel>(about, "ProgramIcon");
    auto* productName = Control<QLabel>(about, "ProductName");
    auto* version = Control<QLabel>(about, "Version");
    auto* makerName = Control<QLabel>(about, "MakerName");
    ASSERT_TRUE(panel && icon && productName && version && makerName);
    EXPECT_EQ(about.windowTitle(), QStringLiteral("О программе"));
    EXPECT_EQ(about.size(), QSize(281, 164));
    EXPECT_EQ(panel->geometry(), QRect(0, 0, 281, 164));

    EXPECT_EQ(icon->geometry(), QRect(8, 8, 33, 33));
    EXPECT_TRUE(icon->hasScaledContents());
    EXPECT_EQ(icon->cursor().shape(), Qt::WhatsThisCursor);
    EXPECT_FALSE(icon->pixmap().isNull());

    EXPECT_EQ(productName->text(), QStringLiteral("Ривомер-9"));
    EXPECT_EQ(TextColour(productName), QColor(Qt::red));
    EXPECT_EQ(version->text(), QStringLiteral("Версия от 23.02.2000"));
    EXPECT_EQ(TextColour(version), QColor(Qt::blue));
    EXPECT_TRUE(version->font().italic());
    EXPECT_TRUE(makerName->font().bold());
    EXPECT_EQ(TextColour(makerName), QColor(Qt::red));

    // Every label lies inside the box, and no two overlap.
    const QList<QLabel*> labels = panel->findChildren<QLabel*>();
    for (QLabel* label : labels) {
        // The icon is the one label allowed to have no text.
        EXPECT_FALSE(label->text().isEmpty() && label != icon) << label->objectName().toStdString();
        // The panel fills the box from (0, 0), so positions in the panel are positions in the box.
        EXPECT_TRUE(QRect(0, 0, 281, 164).contains(label->geometry())) << label->objectName().toStdString();
        for (QLabel* other : labels) {
            // A label overlaps itself, so it is left out; each pair is compared in both orders.
            if (other != label) {
                EXPECT_FALSE(label->geometry().intersects(other->geometry()))
                    << label->objectName().toStdString() << " / " << other->objectName().toStdString();
            }
        }
    }
    // No buttons: the title bar closes it.
    EXPECT_TRUE(about.findChildren<QAbstractButton*>().isEmpty());
}

TEST(AboutBox, IconDoubleClickShowsDevelopersBoxModallyAboveIt)
{
    // Declared first so that it outlives the about box that points to it.
    DevelopersBox developers;
    AboutBox about(nullptr, &developers);
    QWidget* modalDuringDevelopers = nullptr;
    QWindow* developersTransientParent = nullptr;
    QWidget* modalAfterDevelopers = nullptr;
    bool aboutClosed = false;

    // Queued before exec(), which does not return until the box is closed.
    QTimer::singleShot(0, &about, [&] {
        // Runs inside the about box's modal loop; the next timer runs inside
        // the developers box's own loop.
        QTimer::singleShot(0, &developers, [&] {
            modalDuringDevelopers = QApplication::activeModalWidget();
            developersTransientParent =
                developers.windowHandle() ? developers.windowHandle()->transientParent() : nullptr;
            // Ends the inner loop; without it the double click below would never return.
            developers.close();
        });
        // Blocks here while the developers box is open, so the next line sees the state after it
        // has closed.
        QTest::mouseDClick(Control<QLabel>(about, "ProgramIcon"), Qt::LeftButton);
        modalAfterDevelopers = QApplication::activeModalWidget();
        aboutClosed = about.close();
    });
    about.exec();

    EXPECT_EQ(modalDuringDevelopers, &developers);
    // The transient parent is what keeps the developers box above the about box on screen.
    EXPECT_EQ(developersTransientParent, about.windowHandle());
    EXPECT_EQ(modalAfterDevelopers, &about);
    EXPECT_TRUE(aboutClosed);
}

TEST(AboutBox, MakesItsOwnDevelopersBoxWhenGivenNone)
{
    AboutBox about;
    QWidget* modal = nullptr;
    // Runs inside the modal loop of ShowDevelopersBox and closes the window it finds, which lets
    // that call return.
    QTimer::singleShot(0, &about, [&] {
        modal = QApplication::activeModalWidget();
        if (modal != nullptr && modal != &about)
            modal->close();
    });
    about.ShowDevelopersBox();
    EXPECT_EQ(modal, about.Developers());
    // Also rules out that both pointers above were null.
    EXPECT_NE(qobject_cast<DevelopersBox*>(modal), nullptr);
}

struct DeveloperLabel {
    const char* name;
    int top;
    QColor colour;
};

class DevelopersBoxLabel : public testing::TestWithParam<DeveloperLabel> {};

TEST_P(DevelopersBoxLabel, IsSunkenCentredBoldItalicInItsColour)
{
    DevelopersBox developers;
    EXPECT_EQ(developers.windowTitle(), QStringLiteral("Разработчики"));
    EXPECT_EQ(developers.size(), QSize(110, 53));
    auto* label = developers.findChild<QLabel*>(QString::fromLatin1(GetParam().name));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->geometry(), QRect(0, GetParam().top, 110, 17));
    EXPECT_FALSE(label->text().trimmed().isEmpty());
    EXPECT_EQ(label->alignment(), Qt::AlignCenter);
    EXPECT_EQ(label->frameShadow(), QFrame::Sunken);
    EXPECT_TRUE(label->font().bold());
    EXPECT_TRUE(label->font().italic());
    EXPECT_EQ(TextColour(label), GetParam().colour);
}

// Each label is 17 pixels high and the tops lie 18 apart, leaving one free pixel; the last ends at
// 36 + 17 = 53, the height of the box.
INSTANTIATE_TEST_SUITE_P(ThreeNames, DevelopersBoxLabel,
                         testing::Values(DeveloperLabel{"Label1", 0, QColor(Qt::white)},
                                         DeveloperLabel{"Label2", 18, QColor(0x00, 0x80, 0x00)},
                                         DeveloperLabel{"Label3", 36, QColor(0x80, 0x80, 0x80)}));

TEST(AffiliateBox, HasItsSizeNoCaptionAndStaysHidden)
{
    AffiliateBox affiliate;
    auto* offerings = Control<QPlainTextEdit>(affiliate, "Memo1");
    auto* name = Control<QLabel>(affiliate, "AffiliateName");
    auto* contacts = Control<QLabel>(affiliate, "AffiliateContacts");
    ASSERT_TRUE(offerings && name && contacts);
    EXPECT_EQ(affiliate.size(), QSize(300, 339));
    EXPECT_TRUE(affiliate.windowTitle().isEmpty());
    // Construction alone must not show the window.
    EXPECT_FALSE(affiliate.isVisible());
    EXPECT_FALSE(offerings->toPlainText().isEmpty());
    EXPECT_TRUE(name->font().bold());
    EXPECT_EQ(TextColour(name), QColor(Qt::blue));
    EXPECT_EQ(TextColour(contacts), QColor(Qt::red));
}

TEST(ProgramIcon, IsDrawnFromTheBuiltInPicture)
{
    const QIcon icon = ProgramIcon();
    ASSERT_FALSE(icon.isNull());
    // Converted so that each pixel carries a plain 8-bit alpha for qAlpha to read.
    const QImage image = icon.pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32);
    // Stops here if the size differs, as the pixel positions below are meant for 32 by 32.
    ASSERT_EQ(image.size(), QSize(32, 32));
    // Opaque in the middle (the dial), clear in the very corner (rounded).
    EXPECT_EQ(qAlpha(image.pixel(16, 16)), 255);
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
}

}  // namespace
}  // namespace rm9::about
