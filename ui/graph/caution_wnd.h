#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace dalvira {

namespace platform {
class Canvas;
}

// Asks before an unsaved graph is closed. Modal: it takes all input until Yes or No.
class CautionWnd : public QDialog {
    Q_OBJECT

public:
    static CautionWnd* shared();

    explicit CautionWnd(QWidget* parent = nullptr);

    platform::Canvas* Canvas1 = nullptr;
    QLabel* StaticText1 = nullptr;
    QPushButton* YesBtn = nullptr;
    QPushButton* NoBtn = nullptr;

    void YesBtn_Action();
    void NoBtn_Action();
};

} // namespace dalvira
