/*
 * Builds the about box from absolutely placed labels on one raised panel and runs its few
 * interactions. A double-click on the icon label arrives through the dialog's event filter, which
 * opens the developers box modally. That box is either handed in from outside or made on first
 * use. Showing the window centres it, and closing it first asks FormCloseQuery.
 */
#include "about/n_va02.h"

#include "about/N_clip.h"
#include "about/ProgramIcon.h"
#include "about/WindowPlacement.h"

#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QWindow>

namespace rm9::about {

namespace {

const QColor kRed(0xFF, 0x00, 0x00);
const QColor kBlue(0x00, 0x00, 0xFF);

// Makes a label that its parent owns. The name becomes the Qt object name and is read as Latin-1,
// so it must stay plain ASCII; the visible text comes separately as a QString.
QLabel* TextLabel(QWidget* parent, const char* name, const QString& text, const QRect& geometry,
                  Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setGeometry(geometry);
    label->setAlignment(alignment);
    return label;
}

// Changes the text colour only: the palette is copied from the label, so its other roles survive.
void SetColour(QLabel* label, const QColor& colour)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

}  // namespace

TAboutBox::TAboutBox(QWidget* parent, TMyClip* developersBox)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                          | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      developersBox_(developersBox)
{
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QStringLiteral("О программе"));
    // The qualifier is needed: inside the class the plain name means the label member ProgramIcon,
    // which hides the function.
    setWindowIcon(about::ProgramIcon());
    setFixedSize(281, 164);
    QFont face(QStringLiteral("MS Sans Serif"));
    face.setPixelSize(11);
    setFont(face);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    // The panel covers the whole client area, so the coordinates of the labels inside it are also
    // those of the dialog.
    Panel1->setGeometry(0, 0, 281, 164);
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Panel1->setLineWidth(2);

    ProgramIcon = new QLabel(Panel1);
    ProgramIcon->setObjectName(QStringLiteral("ProgramIcon"));
    ProgramIcon->setGeometry(8, 8, 33, 33);
    ProgramIcon->setScaledContents(true);
    ProgramIcon->setPixmap(ProgramIconPixmap(33));
    ProgramIcon->setCursor(Qt::WhatsThisCursor);
    // QLabel has no double-click signal, so the dialog watches the label's events itself. Without
    // this filter the developers box could not be opened from the icon.
    ProgramIcon->installEventFilter(this);

    MakerName = TextLabel(Panel1, "MakerName", QStringLiteral("Лаб-Пример"), QRect(48, 8, 84, 14));
    QFont bold = face;
    bold.setBold(true);
    MakerName->setFont(bold);
    SetColour(MakerName, kRed);

    Address1 = TextLabel(Panel1, "Address1", QStringLiteral("000000, г. Примерск,"), QRect(136, 8, 137, 14));
    Address2 = TextLabel(Panel1, "Address2", QStringLiteral("ул. Опытная, д. 1,"), QRect(136, 22, 137, 14));
    Address3 = TextLabel(Panel1, "Address3", QStringLiteral("корп. 2, оф. 3"), QRect(136, 36, 137, 14));

    Products1 = TextLabel(Panel1, "Products1", QStringLiteral("Разработка и выпуск лабораторных"), QRect(8, 54, 265, 14));
    Products2 = TextLabel(Panel1, "Products2", QStringLiteral("иономеров, ионоселективных электродов"), QRect(8, 68, 265, 14));
    Products3 = TextLabel(Panel1, "Products3", QStringLiteral("и принадлежностей к ним"), QRect(8, 82, 265, 14));

    Phone = TextLabel(Panel1, "Phone", QStringLiteral("Тел./факс: (000) 000-00-00"), QRect(8, 102, 160, 14));
    Web = TextLabel(Panel1, "Web", QStringLiteral("http://www.example.org"), QRect(8, 116, 140, 14));
    Mail = TextLabel(Panel1, "Mail", QStringLiteral("E-mail: lab@example.org"), QRect(8, 130, 140, 14));

    // Right-aligned text ends at 150 + 123 = 273, which leaves the same 8-pixel margin in the
    // 281-pixel width as on the left.
    ProductName = TextLabel(Panel1, "ProductName", QStringLiteral("Ривомер-9"), QRect(150, 126, 123, 14),
                            Qt::AlignRight | Qt::AlignVCenter);
    SetColour(ProductName, kRed);
    Version = TextLabel(Panel1, "Version", QStringLiteral("Версия от 23.02.2000"), QRect(150, 142, 123, 14),
                        Qt::AlignRight | Qt::AlignVCenter);
    QFont italic = face;
    italic.setItalic(true);
    Version->setFont(italic);
    SetColour(Version, kBlue);

    FormCreate();
}

void TAboutBox::FormCreate()
{
    // Nothing to prepare: every text is fixed.
}

void TAboutBox::FormCloseQuery(bool& canClose)
{
    // The about box may always be closed.
    canClose = true;
}

// A box made here has the about box as parent and is deleted with it. A box handed in keeps its
// own owner and must outlive its use here. Later calls return the same box.
TMyClip* TAboutBox::DevelopersBox()
{
    if (developersBox_ == nullptr)
        developersBox_ = new TMyClip(this);
    return developersBox_;
}

void TAboutBox::ProgramIconDblClick()
{
    TMyClip* box = DevelopersBox();
    // Keep the box above the about box even when it was made without a
    // parent (the program creates it first, on its own).
    box->winId();
    // The winId() call above forces the native window into being; before that windowHandle() may
    // be null. A box whose parent is this dialog is skipped, since Qt ties such a window to its
    // parent by itself.
    if (QWindow* boxWindow = box->windowHandle(); boxWindow != nullptr && box->parentWidget() != this)
        boxWindow->setTransientParent(windowHandle());
    // Blocks in a nested event loop until the box is closed.
    box->exec();
}

bool TAboutBox::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ProgramIcon && event->type() == QEvent::MouseButtonDblClick) {
        ProgramIconDblClick();
        // True ends the handling here, so the label does not get the double-click as well.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TAboutBox::showEvent(QShowEvent* event)
{
    // Runs on each show event, so a position the user dragged the box to is not kept for the next
    // showing.
    CentreOnScreen(*this);
    QDialog::showEvent(event);
}

void TAboutBox::closeEvent(QCloseEvent* event)
{
    bool canClose = true;
    FormCloseQuery(canClose);
    if (!canClose) {
        // An ignored close event leaves the dialog open; this is how a refusal from FormCloseQuery
        // takes effect.
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

}  // namespace rm9::about
