/*
 * A fixed-size, application-modal dialog that asks before the graph window closes with its ROC
 * graph unsaved. Yes marks the application clean, closes the dialog and then closes any open graph
 * window without asking again. No only closes the dialog. Because of WA_DeleteOnClose, each close
 * destroys the dialog.
 */
#include "caution_wnd.h"

#include "graph_wnd.h"
#include "platform/canvas.h"
#include "ui/common/app_context.h"
#include "ui/common/pictures.h"
#include "ui/common/window_style.h"

#include <QLabel>
#include <QPushButton>

namespace dalvira {

CautionWnd* CautionWnd::shared() {
    return static_cast<CautionWnd*>(App()->shared(WindowKind::Caution));
}

CautionWnd::CautionWnd(QWidget* parent) : QDialog(parent) {
    setObjectName("CautionWnd");
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle("Untitled");
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                   Qt::CustomizeWindowHint);
    setWindowModality(Qt::ApplicationModal);
    setFixedSize(250, 125);
    setWhiteBackground(this);

    Canvas1 = new platform::Canvas(this);
    Canvas1->setObjectName("Canvas1");
    Canvas1->setGeometry(27, 20, 38, 38);
    Canvas1->setBackdrop(pictures::Stop());
    // Dense screens get the 2x Stop picture, while the backdrop stays the 1x one.
    Canvas1->setDisplayPicture([] { return pictures::twice("Stop.png"); });

    StaticText1 = new QLabel("Close window and\r\nlose ROC graph?", this);
    StaticText1->setObjectName("StaticText1");
    StaticText1->setGeometry(54, 4, 186, 60);
    StaticText1->setAlignment(Qt::AlignCenter);
    StaticText1->setFont(systemFont(14));

    YesBtn = new QPushButton("Yes", this);
    YesBtn->setObjectName("YesBtn");
    YesBtn->setGeometry(10, 96, 69, 20);
    NoBtn = new QPushButton("No", this);
    NoBtn->setObjectName("NoBtn");
    NoBtn->setGeometry(171, 96, 69, 20);
    for (QPushButton* button : {YesBtn, NoBtn}) {
        button->setFont(systemFont(12));
        button->setAutoDefault(false);
    }
    // Return answers No: the safe choice keeps the graph.
    NoBtn->setDefault(true);
    connect(YesBtn, &QPushButton::clicked, this, &CautionWnd::YesBtn_Action);
    connect(NoBtn, &QPushButton::clicked, this, &CautionWnd::NoBtn_Action);
}

void CautionWnd::YesBtn_Action() {
    App()->dirty = "no";
    close();
    // closeWithoutAsking lets the graph's closeEvent accept at once rather than show this dialog
    // again; with no graph window open, only the dialog closes.
    if (auto* graph = GraphWnd::existing()) graph->closeWithoutAsking();
}

void CautionWnd::NoBtn_Action() {
    close();
}

} // namespace dalvira
