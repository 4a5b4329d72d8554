/*
 * Builds a small silver dialog of three framed names and centres it whenever it is shown. The
 * constructor sets the background first and then makes the labels through one helper, which fixes
 * everything but text, colour and height in the window.
 */
#include "about/DevelopersBox.h"

#include "about/ProgramIcon.h"
#include "about/WindowPlacement.h"

#include <QLabel>

namespace rm9::about {

namespace {

// The label is as wide as the dialog. With a height of 17 and tops at 0, 18 and 36, one silver
// pixel shows between names, and the last ends at 36 + 17 = 53, the dialog's fixed height. A
// fourth name needs a taller dialog.
QLabel* NameLabel(QWidget* parent, const QString& text, const QColor& colour, int top)
{
    auto* label = new QLabel(text, parent);
    label->setGeometry(0, top, 110, 17);
    label->setAlignment(Qt::AlignCenter);
    label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    label->setLineWidth(1);
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(11);
    font.setBold(true);
    font.setItalic(true);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    return label;
}

}  // namespace

DevelopersBox::DevelopersBox(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                          | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setWindowTitle(QStringLiteral("Разработчики"));
    setWindowIcon(ProgramIcon());
    setFixedSize(110, 53);
    // The classic silver face, on which the white name stays readable.
    QPalette face = palette();
    face.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0));
    setPalette(face);
    // The labels do not fill their own background, so this colour is what lies behind the names.
    setAutoFillBackground(true);

    QLabel* firstName = NameLabel(this, QStringLiteral("И. И. Примеров"), Qt::white, 0);
    QLabel* secondName = NameLabel(this, QStringLiteral("П. П. Образцов"), QColor(0x00, 0x80, 0x00), 18);
    QLabel* thirdName = NameLabel(this, QStringLiteral("С. С. Условный"), QColor(0x80, 0x80, 0x80), 36);

    // Identifiers for tests and UI automation.
    setObjectName(QStringLiteral("MyClip"));
    firstName->setObjectName(QStringLiteral("Label1"));
    secondName->setObjectName(QStringLiteral("Label2"));
    thirdName->setObjectName(QStringLiteral("Label3"));
}

void DevelopersBox::showEvent(QShowEvent* event)
{
    // Placed before the base class handles the event, and again at each later show.
    CentreOnScreen(*this);
    QDialog::showEvent(event);
}

}  // namespace rm9::about
