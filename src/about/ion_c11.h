#pragma once

#include <QDialog>

class QLabel;
class QPlainTextEdit;

namespace rm9::about {

// The second about window: the maker's affiliate and what it offers. The
// program creates it at start-up and no command shows it.
class TAbout2 : public QDialog {
    Q_OBJECT
public:
    explicit TAbout2(QWidget* parent = nullptr);

    QLabel* Image1 = nullptr;
    QLabel* AffiliateName = nullptr;
    QLabel* AffiliateAddress = nullptr;
    QLabel* AffiliateContacts = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
};

}  // namespace rm9::about
