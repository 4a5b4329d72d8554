/*
 * Builds a fixed-size dialog from labels at absolute pixel positions and opens the developers box
 * from it. The constructor creates every child and watches the icon label through an event filter.
 * A double-click there goes from the filter to ShowDevelopersBox, which takes the box from
 * Developers and runs it modally. That box is either one handed in or one made on first need, and
 * both cases share the developersBox_ pointer.
 */
#include "about/AboutBox.h"

#include "about/DevelopersBox.h"
#include "about/ProgramIcon.h"
#include "about/WindowPlacement.h"

#include <QFrame>
#include <QLabel>
#include <QWindow>

namespace rm9::about {

namespace {

const QColor kRed(0xFF, 0x00, 0x00);
const QColor kBlue(0x00, 0x00, 0xFF);

// The geometry is in the parent's coordinates, and the parent deletes the label.
QLabel* TextLabel(QWidget* parent, const QString& text, const QRect& geometry,
                  Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter)
{
    auto* label = new QLabel(text, parent);
    label->setGeometry(geometry);
    label->setAlignment(alignment);
    return label;
}

// Changes a copy of the label's palette and sets it back, so only the text colour differs from
// what the label had. WindowText is the role a QLabel draws its text with.
void SetColour(QLabel* label, const QColor& colour)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

}  // namespace

AboutBox::AboutBox(QWidget* parent, DevelopersBox* developersBox)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                          | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      developersBox_(developersBox)
{
    setWindowTitle(QStringLiteral("О программе"));
    setWindowIcon(ProgramIcon());
    setFixedSize(281, 164);
    QFont face(QStringLiteral("MS Sans Serif"));
    // A size in pixels, not points, keeps the text in step with the pixel geometry below whatever
    // the screen's DPI.
    face.setPixelSize(11);
    setFont(face);

    auto* panel = new QFrame(this);
    // The panel covers the whole dialog from its origin, so positions inside it are also positions
    // in the dialog.
    panel->setGeometry(0, 0, 281, 164);
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    panel->setLineWidth(2);

    iconLabel_ = new QLabel(panel);
    iconLabel_->setGeometry(8, 8, 33, 33);
    // Stretches the pixmap to the 33 by 33 label, whatever size it comes in.
    iconLabel_->setScaledContents(true);
    iconLabel_->setPixmap(ProgramIconPixmap(33));
    iconLabel_->setCursor(Qt::WhatsThisCursor);
    // QLabel has no double-click signal, so its events are caught in eventFilter, which recognises
    // the label by iconLabel_.
    iconLabel_->installEventFilter(this);

    QLabel* makerName = TextLabel(panel, QStringLiteral("Лаб-Пример"), QRect(48, 8, 84, 14));
    QFont bold = face;
    bold.setBold(true);
    makerName->setFont(bold);
    SetColour(makerName, kRed);

    // Each line is its own label, 14 pixels high and 14 below the last (8, 22, 36), so the lines
    // touch but do not overlap. The widths end at 136 + 137 = 273, which leaves the same 8-pixel
    // margin on the right as on the left.
    QLabel* addressLine1 = TextLabel(panel, QStringLiteral("000000, г. Примерск,"), QRect(136, 8, 137, 14));
    QLabel* addressLine2 = TextLabel(panel, QStringLiteral("ул. Опытная, д. 1,"), QRect(136, 22, 137, 14));
    QLabel* addressLine3 = TextLabel(panel, QStringLiteral("корп. 2, оф. 3"), QRect(136, 36, 137, 14));

    QLabel* productsLine1 = TextLabel(panel, QStringLiteral("Разработка и выпуск лабораторных"), QRect(8, 54, 265, 14));
    QLabel* productsLine2 = TextLabel(panel, QStringLiteral("иономеров, ионоселективных электродов"), QRect(8, 68, 265, 14));
    QLabel* productsLine3 = TextLabel(panel, QStringLiteral("и принадлежностей к ним"), QRect(8, 82, 265, 14));

    QLabel* phone = TextLabel(panel, QStringLiteral("Тел./факс: (000) 000-00-00"), QRect(8, 102, 160, 14));
    QLabel* web = TextLabel(panel, QStringLiteral("http://www.example.org"), QRect(8, 116, 140, 14));
    QLabel* mail = TextLabel(panel, QStringLiteral("E-mail: lab@example.org"), QRect(8, 130, 140, 14));

    // Right-aligned to the same edge, 150 + 123 = 273. The web and mail labels beside it end at
    // 148, so the two columns stay apart.
    QLabel* productName = TextLabel(panel, QStringLiteral("Ривомер-9"), QRect(150, 126, 123, 14),
                                    Qt::AlignRight | Qt::AlignVCenter);
    SetColour(productName, kRed);
    QLabel* version = TextLabel(panel, QStringLiteral("Версия от 23.02.2000"), QRect(150, 142, 123, 14),
                                Qt::AlignRight | Qt::AlignVCenter);
    QFont italic = face;
    italic.setItalic(true);
    version->setFont(italic);
    SetColour(version, kBlue);

    // Identifiers for tests and UI automation.
    setObjectName(QStringLiteral("AboutBox"));
    panel->setObjectName(QStringLiteral("Panel1"));
    iconLabel_->setObjectName(QStringLiteral("ProgramIcon"));
    makerName->setObjectName(QStringLiteral("MakerName"));
    addressLine1->setObjectName(QStringLiteral("Address1"));
    addressLine2->setObjectName(QStringLiteral("Address2"));
    addressLine3->setObjectName(QStringLiteral("Address3"));
    productsLine1->setObjectName(QStringLiteral("Products1"));
    productsLine2->setObjectName(QStringLiteral("Products2"));
    productsLine3->setObjectName(QStringLiteral("Products3"));
    phone->setObjectName(QStringLiteral("Phone"));
    web->setObjectName(QStringLiteral("Web"));
    mail->setObjectName(QStringLiteral("Mail"));
    productName->setObjectName(QStringLiteral("ProductName"));
    version->setObjectName(QStringLiteral("Version"));
}

// A box made here is a child of the about box and is deleted with it, while one handed in is never
// deleted by this class. After SetDevelopersBox(nullptr) the next call makes a new box.
DevelopersBox* AboutBox::Developers()
{
    if (developersBox_ == nullptr)
        developersBox_ = new DevelopersBox(this);
    return developersBox_;
}

void AboutBox::ShowDevelopersBox()
{
    DevelopersBox* box = Developers();
    // Keep the box above the about box even when it was made without a
    // parent (the program creates it first, on its own).
    box->winId();
    // windowHandle() is null until the native window exists, which the winId() call forces. A box
    // that is a child of this dialog is skipped, because Qt derives its transient parent from the
    // widget parent.
    if (QWindow* boxWindow = box->windowHandle(); boxWindow != nullptr && box->parentWidget() != this)
        boxWindow->setTransientParent(windowHandle());
    // Runs a nested event loop, so the double-click is not finished until the developers box is
    // closed.
    box->exec();
}

// Returning true consumes the double-click. Every other event, including other events of the icon,
// goes on to QDialog.
bool AboutBox::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == iconLabel_ && event->type() == QEvent::MouseButtonDblClick) {
        ShowDevelopersBox();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void AboutBox::showEvent(QShowEvent* event)
{
    // Done at each show, not once in the constructor, so a box that was moved and closed does not
    // reopen where it was left.
    CentreOnScreen(*this);
    QDialog::showEvent(event);
}

}  // namespace rm9::about
