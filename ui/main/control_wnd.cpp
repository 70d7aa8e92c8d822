#include "control_wnd.h"

#include "control_wnd_layout.h"
#include "controls.h"
#include "core/stats/calculate.h"
#include "platform/canvas.h"
#include "platform/services.h"
#include "ui/common/app_context.h"
#include "ui/common/pictures.h"
#include "ui/common/timing.h"
#include "ui/common/window_style.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QShortcut>

#include <stdexcept>

namespace dalvira {

using control_layout::Kind;

ControlWnd* ControlWnd::shared() {
    return static_cast<ControlWnd*>(App()->shared(WindowKind::Control));
}

ControlWnd* ControlWnd::existing() {
    return static_cast<ControlWnd*>(App()->existing(WindowKind::Control));
}

ControlWnd::ControlWnd(QWidget* parent) : QMainWindow(parent) {
    setObjectName("ControlWnd");
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle("Dalvira");
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                   Qt::CustomizeWindowHint);

    auto* content = new QWidget(this);
    content->setObjectName("content");
    content->setFixedSize(control_layout::kWidth, control_layout::kHeight);
    setWhiteBackground(content);
    setCentralWidget(content);
    buildControls(content);
    wireControls();

    App()->menu().installOn(this, this);
    AddMenuHandlers();
    setAcceptDrops(true); // a table file dropped on the window opens
    // Their shortcuts work before any menu has been opened.
    enableTableItems();
    layout()->setSizeConstraint(QLayout::SetFixedSize); // not resizable, no maximise
}

namespace {

// Each control's font as the window shows it, a caption already shrunk to fit its width.
// Finding the faces and measuring the captions is most of the cost of building the window,
// so it is done once, while the splash is on screen, and kept: the fonts keep their loaded
// faces alive for every later main window.
const std::vector<QFont>& designFonts() {
    static const std::vector<QFont> fonts = [] {
        std::vector<QFont> list;
        for (const control_layout::Control& design : control_layout::controls()) {
            QFont font = design.size <= 0 ? QFont()
                         : design.face == control_layout::Face::Courier
                             ? courierFont(design.size)
                             : systemFont(design.size, design.bold);
            const Kind kind = design.what.kind;
            if (design.size > 0 && (kind == Kind::Label || kind == Kind::Button))
                font = shrunkToFit(font, design.text, design.rect.width());
            else if (design.size > 0)
                QFontMetrics(font).height(); // loads the face now rather than at first paint
            list.push_back(font);
        }
        return list;
    }();
    return fonts;
}

} // namespace

void ControlWnd::prepareFonts() {
    designFonts();
}

namespace {

QLabel* newLabel(const control_layout::Control& design, QWidget* content) {
    auto* label = new QLabel(design.text, content);
    label->setAlignment(design.align | Qt::AlignVCenter);
    setTextColour(label, design.color);
    if (design.what.kind == Kind::CreditLabel) {
        label->setAutoFillBackground(true); // covers the foot of the header picture
        setWhiteBackground(label);
    }
    return label;
}

QPushButton* newButton(const control_layout::Control& design, QWidget* content) {
    auto* button = new QPushButton(design.text, content);
    button->setFocusPolicy(Qt::NoFocus); // skipped by Tab
    button->setAutoDefault(false);
    return button;
}

CountField* newCountField(QWidget* content, CountValidator* rule) {
    auto* field = new CountField(content);
    field->setAlignment(Qt::AlignHCenter);
    field->setValidator(rule);
    return field;
}

TotalField* newTotalField(const control_layout::Control& design, QWidget* content) {
    auto* field = new TotalField(design.color, content);
    field->setFocusPolicy(Qt::ClickFocus); // never a Tab stop
    field->hide();
    return field;
}

QLineEdit* newTitleField(QWidget* content) {
    auto* field = new QLineEdit(content);
    field->setMaxLength(52);
    field->setValidator(new OneLineValidator(field));
    return field;
}

// A control that no member keeps: only placed and drawn.
QWidget* newDecoration(const control_layout::Control& design, QWidget* content) {
    switch (design.what.kind) {
    case Kind::Label:
        return newLabel(design, content);
    case Kind::ArrowLeft:
    case Kind::ArrowRight:
        return new ArrowHead(design.what.kind == Kind::ArrowLeft, content);
    case Kind::Line:
        return new LineShape(content);
    case Kind::Rectangle:
        return new RectangleShape(design.color, content);
    default: // the layout's records cannot name another kind without a role
        throw std::logic_error("no decoration of this kind");
    }
}

} // namespace

void ControlWnd::buildControls(QWidget* content) {
    const std::vector<QFont>& fonts = designFonts();
    std::size_t index = 0;
    auto* countRule = new CountValidator(this); // one for all twenty count fields
    for (const control_layout::Control& design : control_layout::controls()) {
        const QFont& font = fonts[index++];
        QWidget* widget = newControl(design, content, countRule);
        widget->setObjectName(design.name);
        widget->setGeometry(design.rect);
        if (design.size > 0) widget->setFont(font);
        if (const QString spoken = control_layout::accessibleName(design.name); !spoken.isEmpty())
            widget->setAccessibleName(spoken);
    }

    ROCtitle2->setBackdrop(pictures::ROCtitle());
    ROCtitle2->setDisplayPicture([] { return pictures::twice("ROCtitle.png"); });
    matchScaleEnds();
    orderTabs();
}

// Builds the control a layout record describes and keeps it in the member its role names; each
// member's type is the class its role's kind builds.
QWidget* ControlWnd::newControl(const control_layout::Control& design, QWidget* content,
                                CountValidator* countRule) {
    using control_layout::Role;
    const int cut = design.what.cut;
    switch (design.what.role) {
    case Role::None:
        return newDecoration(design, content);
    case Role::Header:
        return ROCtitle2 = new platform::Canvas(content);
    case Role::Credit:
        return copyright = newLabel(design, content);
    case Role::Question:
        return Qbtn = newButton(design, content);
    case Role::MostNormal:
        return mostNormal_ = newLabel(design, content);
    case Role::MostAbnormal:
        return mostAbnormal_ = newLabel(design, content);
    case Role::Normal:
        return Normal.at(cut) = newCountField(content, countRule);
    case Role::Abnormal:
        return Nnormal.at(cut) = newCountField(content, countRule);
    case Role::Row1:
        return Row1 = newTotalField(design, content);
    case Role::Row2:
        return Row2 = newTotalField(design, content);
    case Role::Column:
        return Col.at(cut) = newTotalField(design, content);
    case Role::Total:
        return total = newTotalField(design, content);
    case Role::Title:
        return titlefld = newTitleField(content);
    case Role::AUC:
        return AUCfld = new ResultArea(content);
    case Role::SE:
        return SEfld = new ResultArea(content);
    case Role::Z:
        return zFld = new ResultArea(content);
    case Role::P:
        return pFld = new ResultArea(content);
    case Role::Calculate:
        return CalcBtn = newButton(design, content);
    case Role::Clear:
        return ClearBtn = newButton(design, content);
    case Role::Graph:
        return GraphBtn = newButton(design, content);
    case Role::ScoresNote:
        ScoresNote = newLabel(design, content);
        ScoresNote->setWordWrap(true);
        ScoresNote->hide();
        return ScoresNote;
    }
    throw std::logic_error("a layout record with no known role");
}

// The two ends of the scale are one pair: when either had to shrink, both take that size.
void ControlWnd::matchScaleEnds() {
    QFont pair = mostNormal_->font();
    pair.setPixelSize(std::min(pair.pixelSize(), mostAbnormal_->font().pixelSize()));
    mostNormal_->setFont(pair);
    mostAbnormal_->setFont(pair);
}

// Tab runs through the counts row by row, then the title and the results; a paste of several
// counts goes on along its row.
void ControlWnd::orderTabs() {
    QWidget* previous = nullptr;
    const auto chain = [&previous](QWidget* next) {
        if (previous) setTabOrder(previous, next);
        previous = next;
    };
    for (int k = 1; k < kCutScores; ++k) {
        Normal[k]->setNextInRow(Normal[k + 1]);
        Nnormal[k]->setNextInRow(Nnormal[k + 1]);
    }
    for (int k = 1; k <= kCutScores; ++k)
        chain(Normal[k]);
    for (int k = 1; k <= kCutScores; ++k)
        chain(Nnormal[k]);
    for (QWidget* w :
         {static_cast<QWidget*>(titlefld), static_cast<QWidget*>(AUCfld),
          static_cast<QWidget*>(SEfld), static_cast<QWidget*>(zFld), static_cast<QWidget*>(pFld)})
        chain(w);
}

void ControlWnd::wireControls() {
    for (int k = 1; k <= kCutScores; ++k) {
        for (CountField* field : {Normal[k], Nnormal[k]}) {
            field->setKeyFilter(
                [this](CountField* f, const QString& key) { return Normal1_KeyDown(f, key); });
            connect(field, &QLineEdit::textChanged, this,
                    [this, field] { Normal1_TextChange(field); });
            connect(field, &QLineEdit::textChanged, this, &ControlWnd::Table_Edited);
            connect(field, &CountField::refused, this, [] { App()->services.beep->beep(); });
        }
    }
    // Return in a count field or the title calculates, as the default button would.
    for (int k = 1; k <= kCutScores; ++k)
        for (QLineEdit* field :
             {static_cast<QLineEdit*>(Normal[k]), static_cast<QLineEdit*>(Nnormal[k])})
            connect(field, &QLineEdit::returnPressed, CalcBtn, &QPushButton::click);
    connect(titlefld, &QLineEdit::returnPressed, CalcBtn, &QPushButton::click);
    connect(titlefld, &QLineEdit::textChanged, this,
            [](const QString& text) { App()->title = text.toStdString(); });
    connect(titlefld, &QLineEdit::textChanged, this, &ControlWnd::Table_Edited);
    // A title the user edits is the field's text from then on.
    connect(titlefld, &QLineEdit::textChanged, this, [this] {
        if (!replacing_) wholeTitle_.clear();
    });
    App()->title.clear(); // a new main window's field is empty
    connect(CalcBtn, &QPushButton::clicked, this, &ControlWnd::CalcBtn_Action);
    connect(ClearBtn, &QPushButton::clicked, this, &ControlWnd::ClearBtn_Action);
    connect(GraphBtn, &QPushButton::clicked, this, &ControlWnd::GraphBtn_Action);
    // "?" answers the press itself, before the button is released.
    connect(Qbtn, &QAbstractButton::pressed, this, [this] { Qbtn_MouseDown(); });

    // The buttons stay out of the Tab cycle; these keys reach them from the keyboard.
    const struct {
        QPushButton* button;
        const char* keys;
        void (ControlWnd::*action)();
    } keys[] = {
        {GraphBtn, "Ctrl+G", &ControlWnd::GraphBtn_Action},
        {ClearBtn, "Ctrl+L", &ControlWnd::ClearBtn_Action},
        {Qbtn, "F1", nullptr},
    };
    for (const auto& k : keys) {
        const QKeySequence sequence(k.keys);
        auto* shortcut = new QShortcut(sequence, this);
        // Help answers from every window, as F1 does everywhere.
        if (k.button == Qbtn) shortcut->setContext(Qt::ApplicationShortcut);
        if (k.action)
            connect(shortcut, &QShortcut::activated, this, k.action);
        else
            connect(shortcut, &QShortcut::activated, this, [this] { Qbtn_MouseDown(); });
        const QString name = k.button == Qbtn ? QString("Description") : k.button->text();
        k.button->setToolTip(
            QString("%1 (%2)").arg(name, sequence.toString(QKeySequence::NativeText)));
    }
}

void ControlWnd::AddMenuHandlers() {
    addMenuHandler("DescriptionMenuItem", [this] { return DescriptionMenuItem_Action(); });
    addMenuHandler("AboutMenuItem", [this] { return AboutMenuItem_Action(); });
    addMenuHandler("AboutROC", [this] { return AboutROC_Action(); });
    addMenuHandler("FileOpenTable", [this] { return FileOpenTable_Action(); });
    addMenuHandler("FileSaveTable", [this] { return FileSaveTable_Action(); });
    addMenuHandler("FileSaveTableAs", [this] { return FileSaveTableAs_Action(); });
    addMenuHandler("FileImportScores", [this] { return FileImportScores_Action(); });
}

void ControlWnd::message(const std::string& text, platform::MessageKind kind) {
    App()->services.messageBox->show(this, QString::fromStdString(text), kind);
}

void ControlWnd::hideTotals() {
    Row1->hide();
    Row2->hide();
    for (int k = 1; k <= kCutScores; ++k)
        Col[k]->hide();
    total->hide();
}

void ControlWnd::CalcBtn_Action() {
    core::CountTexts texts;
    for (int n = 1; n <= kCutScores; ++n) {
        texts.normal[n] = Normal[n]->text().toStdString();
        texts.abnormal[n] = Nnormal[n]->text().toStdString();
    }
    hideTotals();
    const core::CalcOutcome outcome = core::calculate(*App(), texts);
    App()->analysisEvents().announce(!outcome.stopped);
    // A stop refuses the table; the note on few cut scores comes with results.
    if (outcome.message)
        message(outcome.message->text, outcome.message->kind == core::CalcMessage::Kind::Stop
                                           ? platform::MessageKind::Warning
                                           : platform::MessageKind::Information);
    if (outcome.stopped) return;

    const core::TotalTexts& totals = outcome.totals;
    Row1->show();
    Row2->show();
    total->show();
    Row1->setText(QString::fromStdString(totals.row1));
    Row2->setText(QString::fromStdString(totals.row2));
    total->setText(QString::fromStdString(totals.total));
    for (int k = 1; k <= kCutScores; ++k)
        Col[k]->setText(QString::fromStdString(totals.col[k]));
    for (int k = 1; k <= totals.shownColumns; ++k)
        Col[k]->show();

    AUCfld->setEnabled(true);
    SEfld->setEnabled(true);
    pFld->setEnabled(true);
    zFld->show();
    AUCfld->setText(QString::fromStdString(outcome.results.auc));
    SEfld->setText(QString::fromStdString(outcome.results.se));
    pFld->setText(QString::fromStdString(outcome.results.p));
    zFld->setText(QString::fromStdString(outcome.results.z));
    timing::noteNextPaint(AUCfld, "answer painted");
}

bool ControlWnd::Normal1_KeyDown(CountField*, const QString& key) {
    // Digits and control keys (keys without text, backspace, tab, return, escape, delete,
    // shortcuts) go through; anything printable that is not a digit is refused with a beep.
    const bool digit = key.size() == 1 && key[0] >= QChar('0') && key[0] <= QChar('9');
    const bool control =
        key.isEmpty() || (key.size() == 1 && (key[0].unicode() < 32 || key[0].unicode() == 127));
    if (digit || control) return false;
    App()->services.beep->beep();
    return true;
}

void ControlWnd::withdrawResults() {
    // Every key in a count field lands here; what is already empty is left alone, since
    // emptying a result area rebuilds its whole document.
    const auto empty = [](ResultArea* area) {
        if (!area->document()->isEmpty()) area->setText({});
    };
    empty(AUCfld);
    empty(SEfld);
    empty(pFld);
    AUCfld->setEnabled(false);
    SEfld->setEnabled(false);
    pFld->setEnabled(false);
    zFld->hide();
    App()->analysisEvents().withdraw();
}

void ControlWnd::Normal1_TextChange(CountField*) {
    // New counts make the results on show stale. The title is the user's own text about the
    // table and stays; the scores it was grouped from no longer describe it.
    if (!replacing_ && origin_.scores && origin_.scores->withoutTable())
        forgetOrigin(tr("A count was typed after the import of scores too many for the table, "
                        "so their analysis was set aside; import them again to see it."));
    else if (!replacing_ && (origin_.scores || !origin_.from.empty()))
        forgetOrigin(tr("A count was changed after the import, so the table no longer comes "
                        "from those scores; import them again to see their analysis."));
    withdrawResults();
}

void ControlWnd::ClearBtn_Action() {
    core::resetAnalysis(*App());
    App()->analysisEvents().announce(false);
    // A new, empty table, as at start: it has no file yet and nothing in it to save. Undo
    // brings back the table, its file and whether it was saved.
    replaceTable(tr("Clear"), [this] {
        setTableTexts(QStringList(2 * kCutScores + 1));
        savedTexts_.clear();
        tableFile_.clear();
        imported_ = false;
        setOrigin({});
    });
    hideTotals();
    App()->dirty = "no";
    withdrawResults();
    Normal[1]->setFocus();
}

void ControlWnd::GraphBtn_Action() {
    // Every analysis that Calculate finished has a curve, an area of 0 included (a test whose
    // scores run the wrong way); nc stays 0 until a Calculate gets through. Scores too many
    // for the table have the curve of their own analysis.
    if (App()->nc > 0 || App()->scoresWithoutTable()) {
        App()->dirty = "yes";
        showInFront(App()->shared(WindowKind::Graph));
    } else {
        message("Enter data and Calculate before asking for a Graph",
                platform::MessageKind::Warning);
    }
}

bool ControlWnd::Qbtn_MouseDown() {
    showInFront(App()->shared(WindowKind::Description));
    return false;
}

void ControlWnd::Event_Activate() {
    // existing(): once the About window has been closed there is nothing to hide, and nothing
    // should be built only to be hidden.
    if (QWidget* about = App()->existing(WindowKind::About)) about->hide();
    AUCfld->setEnabled(false);
    SEfld->setEnabled(false);
    pFld->setEnabled(false);
}

void ControlWnd::Event_Close() {
    QCoreApplication::quit();
}

void ControlWnd::Event_EnableMenuItems() {
    ControlMenuItem()->setEnabled(false);
    DescriptionMenuItem()->setEnabled(true);
    AboutMenuItem()->setEnabled(true);
    AboutROC()->setEnabled(true);
    enableTableItems();
}

void ControlWnd::enableTableItems() {
    for (const char* item :
         {"FileOpenTable", "FileSaveTable", "FileSaveTableAs", "FileImportScores"})
        App()->menu().item(item)->setEnabled(true);
}

bool ControlWnd::DescriptionMenuItem_Action() {
    showInFront(App()->shared(WindowKind::Description));
    return false;
}

bool ControlWnd::AboutMenuItem_Action() {
    showInFront(App()->shared(WindowKind::About));
    return false;
}

bool ControlWnd::AboutROC_Action() {
    return AboutMenuItem_Action();
}

bool ControlWnd::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate) Event_Activate();
    return QMainWindow::event(event);
}

void ControlWnd::closeEvent(QCloseEvent* event) {
    // A changed table is not lost without a word; once quitting, the application has asked.
    if (!App()->quitting && !mayReplaceTable()) {
        event->ignore();
        return;
    }
    // Asked and answered: the quit that follows must not ask again.
    App()->quitting = true;
    Event_Close();
    event->accept();
}

} // namespace dalvira
