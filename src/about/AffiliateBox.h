#pragma once

#include <QDialog>

namespace rm9::about {

// The second about window: the maker's affiliate and what it offers. The
// program creates it at start-up and no command shows it.
class AffiliateBox : public QDialog {
    Q_OBJECT
public:
    explicit AffiliateBox(QWidget* parent = nullptr);
};

}  // namespace rm9::about
