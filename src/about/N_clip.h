#pragma once

#include <QDialog>

class QLabel;

namespace rm9::about {

// The developers box: three names, shown modally from the about box.
class TMyClip : public QDialog {
    Q_OBJECT
public:
    explicit TMyClip(QWidget* parent = nullptr);

    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
};

}  // namespace rm9::about
