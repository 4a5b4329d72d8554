/*
 * Builds a fixed-size information window entirely in its constructor: a picture, a coloured name,
 * address and contact lines, and a read-only list of services. Each child is parented to the
 * dialog, so Qt deletes them with it. Positions are absolute, so a longer text or a larger font
 * needs its rectangle changed by hand.
 */
#include "about/ion_c11.h"

#include "about/ProgramIcon.h"

#include <QLabel>
#include <QPlainTextEdit>

namespace rm9::about {

TAbout2::TAbout2(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                          | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("About2"));
    setWindowTitle(QString());
    setWindowIcon(ProgramIcon());
    // The size follows from the children and an 8-pixel margin: 8 + 284 + 8 = 300 across, and the
    // memo ends at 138 + 193 = 331, plus 8 gives 339 down.
    setFixedSize(300, 339);
    QFont face(QStringLiteral("MS Sans Serif"));
    // A size in pixels, unlike one in points, does not grow with the screen's DPI, so the text
    // keeps fitting the fixed rectangles.
    face.setPixelSize(11);
    setFont(face);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(8, 8, 64, 64);
    Image1->setPixmap(ProgramIconPixmap(64));

    AffiliateName = new QLabel(QStringLiteral("Филиал\n«Лаб-Пример»"), this);
    AffiliateName->setObjectName(QStringLiteral("AffiliateName"));
    AffiliateName->setGeometry(80, 8, 212, 64);
    AffiliateName->setAlignment(Qt::AlignCenter);
    QFont large = face;
    large.setPixelSize(20);
    large.setBold(true);
    AffiliateName->setFont(large);
    // The label's own palette is copied and one role changed, so its other colours stay as they
    // were.
    QPalette blue = AffiliateName->palette();
    blue.setColor(QPalette::WindowText, QColor(0x00, 0x00, 0xFF));
    AffiliateName->setPalette(blue);

    AffiliateAddress = new QLabel(QStringLiteral("000001, г. Образцовск, пр. Пробный, 5; тел. (000) 000-00-01"), this);
    AffiliateAddress->setObjectName(QStringLiteral("AffiliateAddress"));
    AffiliateAddress->setGeometry(8, 80, 284, 30);
    // The address is wider than one line may hold; the 30-pixel height leaves room for two lines
    // of the 11-pixel font.
    AffiliateAddress->setWordWrap(true);

    AffiliateContacts = new QLabel(QStringLiteral("E-mail: branch@example.org   http://branch.example.org"), this);
    AffiliateContacts->setObjectName(QStringLiteral("AffiliateContacts"));
    AffiliateContacts->setGeometry(8, 114, 284, 16);
    QPalette red = AffiliateContacts->palette();
    red.setColor(QPalette::WindowText, QColor(0xFF, 0x00, 0x00));
    AffiliateContacts->setPalette(red);

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setGeometry(8, 138, 284, 193);
    Memo1->setReadOnly(true);
    Memo1->setPlainText(QStringLiteral(
        "Продукция и услуги:\n"
        "- многоканальные иономеры и pH-метры;\n"
        "- ионоселективные и сравнительные электроды;\n"
        "- градуировочные растворы;\n"
        "- программы сбора и обработки измерений;\n"
        "- поверка и ремонт приборов;\n"
        "- обучение персонала лабораторий;\n"
        "- консультации по методикам анализа."));
}

}  // namespace rm9::about
