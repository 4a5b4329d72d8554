/*
 * Builds a fixed-size window with the icon, the affiliate's name, its address and contacts, and a
 * scrollable list of what it offers. Everything is set up once in the constructor with fixed
 * texts, and the window handles no events of its own. The children belong to the dialog and are
 * deleted with it.
 */
#include "about/AffiliateBox.h"

#include "about/ProgramIcon.h"

#include <QLabel>
#include <QPlainTextEdit>

namespace rm9::about {

// The layout keeps an 8-pixel margin: across, 8 + 284 + 8 = 300; down, the list ends at 138 + 193
// = 331, and 8 more make 339. A change to one child's size has to be carried through to the fixed
// size and the children below it.
AffiliateBox::AffiliateBox(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                          | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setWindowTitle(QString());
    setWindowIcon(ProgramIcon());
    setFixedSize(300, 339);
    QFont face(QStringLiteral("MS Sans Serif"));
    face.setPixelSize(11);
    setFont(face);

    auto* picture = new QLabel(this);
    picture->setGeometry(8, 8, 64, 64);
    picture->setPixmap(ProgramIconPixmap(64));

    auto* name = new QLabel(QStringLiteral("Филиал\n«Лаб-Пример»"), this);
    name->setGeometry(80, 8, 212, 64);
    name->setAlignment(Qt::AlignCenter);
    // A copy of the dialog's font, so the family stays the same and only size and weight change.
    QFont large = face;
    large.setPixelSize(20);
    large.setBold(true);
    name->setFont(large);
    QPalette blue = name->palette();
    blue.setColor(QPalette::WindowText, QColor(0x00, 0x00, 0xFF));
    name->setPalette(blue);

    auto* address = new QLabel(QStringLiteral("000001, г. Образцовск, пр. Пробный, 5; тел. (000) 000-00-01"), this);
    address->setGeometry(8, 80, 284, 30);
    // Without wrapping the address would be one line cut off at 284 pixels; the height of 30
    // leaves room for two lines of the 11-pixel font.
    address->setWordWrap(true);

    auto* contacts = new QLabel(QStringLiteral("E-mail: branch@example.org   http://branch.example.org"), this);
    contacts->setGeometry(8, 114, 284, 16);
    QPalette red = contacts->palette();
    red.setColor(QPalette::WindowText, QColor(0xFF, 0x00, 0x00));
    contacts->setPalette(red);

    auto* offerings = new QPlainTextEdit(this);
    offerings->setGeometry(8, 138, 284, 193);
    // Read-only text can still be scrolled, selected and copied.
    offerings->setReadOnly(true);
    offerings->setPlainText(QStringLiteral(
        "Продукция и услуги:\n"
        "- многоканальные иономеры и pH-метры;\n"
        "- ионоселективные и сравнительные электроды;\n"
        "- градуировочные растворы;\n"
        "- программы сбора и обработки измерений;\n"
        "- поверка и ремонт приборов;\n"
        "- обучение персонала лабораторий;\n"
        "- консультации по методикам анализа."));

    // Identifiers for tests and UI automation.
    setObjectName(QStringLiteral("About2"));
    picture->setObjectName(QStringLiteral("Image1"));
    name->setObjectName(QStringLiteral("AffiliateName"));
    address->setObjectName(QStringLiteral("AffiliateAddress"));
    contacts->setObjectName(QStringLiteral("AffiliateContacts"));
    offerings->setObjectName(QStringLiteral("Memo1"));
}

}  // namespace rm9::about
