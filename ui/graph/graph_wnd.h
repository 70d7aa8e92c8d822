#pragma once

#include "ui/common/menu.h"

#include <QMainWindow>

class QPushButton;

namespace dalvira {

namespace platform {
class Canvas;
}

// The ROC curve of the analysis current when the window was created, with Close, Copy, Save
// and Print. Closing asks first while the graph has been neither saved nor printed.
class GraphWnd : public QMainWindow, public MenuClient {
    Q_OBJECT

public:
    static GraphWnd* shared();

    explicit GraphWnd(QWidget* parent = nullptr);

    platform::Canvas* roccanvas = nullptr;
    QPushButton* CloseBtn = nullptr;
    QPushButton* PrintBtn = nullptr;
    QPushButton* CopyBtn = nullptr;
    QPushButton* SaveBtn = nullptr;

    void roccanvas_Open(platform::Canvas* canvas);
    void CloseBtn_Action();
    void PrintBtn_Action();
    void CopyBtn_Action();
    void SaveBtn_Action();
    bool _EditCopy_Action();

    // Closes the window for good, without asking.
    void closeWithoutAsking();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void AddMenuHandlers();
    bool closingOnPurpose_ = false;
};

} // namespace dalvira
