#pragma once

#include "printed_document.h"
#include "ui/common/menu.h"

#include <QMainWindow>

class QTextEdit;
class QTextDocument;
class QPainter;

namespace dalvira {

// The explanatory document on ROC methods, read-only (text can be selected and copied) and
// printable.
class DescriptionWnd : public QMainWindow, public MenuClient {
    Q_OBJECT

public:
    static constexpr int kTitleLength = 48; // the title line, shown bold

    static DescriptionWnd* shared();

    explicit DescriptionWnd(QWidget* parent = nullptr);

    QTextEdit* DescribeFld = nullptr;
    QTextEdit* DescribeFld2 = nullptr;

    void Event_Open();
    void Event_Close();
    void Event_EnableMenuItems() override;
    bool ControlMenuItem_Action();
    bool AboutMenuItem_Action();
    bool FilePrint_Action();

    // The document as shipped, lines separated by CR LF.
    static QString documentText();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void AddMenuHandlers();
    void setTablesFixedPitch();
};

} // namespace dalvira
