/*
 * Builds a silver dialog with three framed, coloured names stacked from top to bottom, and centres
 * it at every show. The constructor makes the labels through a shared helper and keeps them in
 * members, while the dialog owns them as their parent.
 */
#include "about/N_clip.h"

#include "about/ProgramIcon.h"
#include "about/WindowPlacement.h"

#include <QLabel>

namespace rm9::about {

namespace {

// Sets the object name as well, from plain Latin-1 text, so a label can be found by it as soon as
// it exists. Only the top varies in the geometry; left, width and height are the same for each
// name.
QLabel* NameLabel(QWidget* parent, const char* name, const QString& text, const QColor& colour, int top)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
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

TMyClip::TMyClip(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                          | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("MyClip"));
    setWindowTitle(QStringLiteral("Разработчики"));
    setWindowIcon(ProgramIcon());
    setFixedSize(110, 53);
    // The classic silver face, on which the white name stays readable.
    QPalette face = palette();
    face.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0));
    setPalette(face);
    setAutoFillBackground(true);

    // Tops 18 apart with labels 17 high leave a one-pixel gap, and 36 + 17 = 53 fills the fixed
    // height exactly.
    Label1 = NameLabel(this, "Label1", QStringLiteral("И. И. Примеров"), Qt::white, 0);
    Label2 = NameLabel(this, "Label2", QStringLiteral("П. П. Образцов"), QColor(0x00, 0x80, 0x00), 18);
    Label3 = NameLabel(this, "Label3", QStringLiteral("С. С. Условный"), QColor(0x80, 0x80, 0x80), 36);
}

void TMyClip::showEvent(QShowEvent* event)
{
    // Repeated at each show, so a position left from an earlier showing is not kept.
    CentreOnScreen(*this);
    QDialog::showEvent(event);
}

}  // namespace rm9::about
