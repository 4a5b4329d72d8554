#include "about/N_clip.h"
#include "about/ProgramIcon.h"
#include "about/ion_c11.h"
#include "about/n_va02.h"

#include <QAbstractButton>
#include <QApplication>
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
    return label->palette().color(QPalette::WindowText);
}

TEST(AboutBox, ShowsProductAndVersionBesideTheIconAndMakerTexts)
{
    TAboutBox about;
    EXPECT_EQ(about.windowTitle(), QStringLiteral("О программе"));
    EXPECT_EQ(about.size(), QSize(281, 164));
    EXPECT_EQ(about.Panel1->geometry(), QRect(0, 0, 281, 164));

    EXPECT_EQ(about.ProgramIcon->geometry(), QRect(8, 8, 33, 33));
    EXPECT_TRUE(about.ProgramIcon->hasScaledContents());
    EXPECT_EQ(about.ProgramIcon->cursor().shape(), Qt::WhatsThisCursor);
    EXPECT_FALSE(about.ProgramIcon->pixmap().isNull());

    EXPECT_EQ(about.ProductName->text(), QStringLiteral("Ривомер-9"));
    EXPECT_EQ(TextColour(about.ProductName), QColor(Qt::red));
    EXPECT_EQ(about.Version->text(), QStringLiteral("Версия от 23.02.2000"));
    EXPECT_EQ(TextColour(about.Version), QColor(Qt::blue));
    EXPECT_TRUE(about.Version->font().italic());
    EXPECT_TRUE(about.MakerName->font().bold());
    EXPECT_EQ(TextColour(about.MakerName), QColor(Qt::red));

    // Every label lies inside the box, and no two overlap.
    const QList<QLabel*> labels = about.Panel1->findChildren<QLabel*>();
    for (QLabel* label : labels) {
        EXPECT_FALSE(label->text().isEmpty() && label != about.ProgramIcon) << label->objectName().toStdString();
        EXPECT_TRUE(QRect(0, 0, 281, 164).contains(label->geometry())) << label->objectName().toStdString();
        for (QLabel* other : labels) {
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
    TMyClip clip;
    TAboutBox about(nullptr, &clip);
    QWidget* modalDuringClip = nullptr;
    QWindow* clipTransientParent = nullptr;
    QWidget* modalAfterClip = nullptr;
    bool aboutClosed = false;

    QTimer::singleShot(0, &about, [&] {
        // Runs inside the about box's modal loop; the next timer runs inside
        // the developers box's own loop.
        QTimer::singleShot(0, &clip, [&] {
            modalDuringClip = QApplication::activeModalWidget();
            clipTransientParent = clip.windowHandle() ? clip.windowHandle()->transientParent() : nullptr;
            clip.close();
        });
        QTest::mouseDClick(about.ProgramIcon, Qt::LeftButton);
        modalAfterClip = QApplication::activeModalWidget();
        aboutClosed = about.close();
    });
    about.exec();

    EXPECT_EQ(modalDuringClip, &clip);
    EXPECT_EQ(clipTransientParent, about.windowHandle());
    EXPECT_EQ(modalAfterClip, &about);
    EXPECT_TRUE(aboutClosed);
}

TEST(AboutBox, MakesItsOwnDevelopersBoxWhenGivenNone)
{
    TAboutBox about;
    QWidget* modal = nullptr;
    QTimer::singleShot(0, &about, [&] {
        modal = QApplication::activeModalWidget();
        if (modal != nullptr && modal != &about)
            modal->close();
    });
    about.ProgramIconDblClick();
    EXPECT_EQ(modal, about.DevelopersBox());
    EXPECT_NE(qobject_cast<TMyClip*>(modal), nullptr);
}

struct DeveloperLabel {
    const char* name;
    int top;
    QColor colour;
};

class DevelopersBoxLabel : public testing::TestWithParam<DeveloperLabel> {};

TEST_P(DevelopersBoxLabel, IsSunkenCentredBoldItalicInItsColour)
{
    TMyClip clip;
    EXPECT_EQ(clip.windowTitle(), QStringLiteral("Разработчики"));
    EXPECT_EQ(clip.size(), QSize(110, 53));
    auto* label = clip.findChild<QLabel*>(QString::fromLatin1(GetParam().name));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->geometry(), QRect(0, GetParam().top, 110, 17));
    EXPECT_FALSE(label->text().trimmed().isEmpty());
    EXPECT_EQ(label->alignment(), Qt::AlignCenter);
    EXPECT_EQ(label->frameShadow(), QFrame::Sunken);
    EXPECT_TRUE(label->font().bold());
    EXPECT_TRUE(label->font().italic());
    EXPECT_EQ(TextColour(label), GetParam().colour);
}

INSTANTIATE_TEST_SUITE_P(ThreeNames, DevelopersBoxLabel,
                         testing::Values(DeveloperLabel{"Label1", 0, QColor(Qt::white)},
                                         DeveloperLabel{"Label2", 18, QColor(0x00, 0x80, 0x00)},
                                         DeveloperLabel{"Label3", 36, QColor(0x80, 0x80, 0x80)}));

TEST(SecondAboutWindow, HasItsSizeNoCaptionAndStaysHidden)
{
    TAbout2 about2;
    EXPECT_EQ(about2.size(), QSize(300, 339));
    EXPECT_TRUE(about2.windowTitle().isEmpty());
    EXPECT_FALSE(about2.isVisible());
    EXPECT_FALSE(about2.Memo1->toPlainText().isEmpty());
    EXPECT_TRUE(about2.AffiliateName->font().bold());
    EXPECT_EQ(TextColour(about2.AffiliateName), QColor(Qt::blue));
    EXPECT_EQ(TextColour(about2.AffiliateContacts), QColor(Qt::red));
}

TEST(ProgramIcon, IsDrawnFromTheBuiltInPicture)
{
    const QIcon icon = ProgramIcon();
    ASSERT_FALSE(icon.isNull());
    const QImage image = icon.pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(image.size(), QSize(32, 32));
    // Opaque in the middle (the dial), clear in the very corner (rounded).
    EXPECT_EQ(qAlpha(image.pixel(16, 16)), 255);
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
}

}  // namespace
}  // namespace rm9::about
