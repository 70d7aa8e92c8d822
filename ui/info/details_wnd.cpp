/*
 * Shows the full report of the analysis the main window has on show, the imported raw scores
 * behind it, and the findings that a paper on one marker reports beside the area. Analysis events
 * drive Event_AnalysisChanged and Event_AnalysisWithdrawn. These set the shared state: report_,
 * scores_, and the findings in marker_. Every show* method then picks its sections by key from a
 * document built by detailsDocument. Typed fields go through typedRequest and updateMarker into
 * marker_. The bootstrap runs on BackgroundWork, and its result is kept in bootstrapped_ and
 * bootstrapRequest_ and merged back by updateMarker. Any new or withdrawn analysis must call
 * forgetBootstrap first, so that replicates of an old analysis never join new findings.
 */
#include "details_wnd.h"
#include "figure_wnd.h"

#include "core/report/report_writers.h"
#include "core/report/score_report_format.h"
#include "platform/file_saving.h"
#include "printed_document.h"
#include "report_plot.h"
#include "report_print.h"
#include "ui/common/app_context.h"
#include "ui/common/background_work.h"
#include "ui/common/document_render.h"
#include "ui/common/figure_saving.h"
#include "ui/common/window_style.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTableWidget>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>

#include <atomic>
#include <optional>

namespace dalvira {
namespace {

// The labels take HTML from sectionHtml and valuesHtml, so rich text is set here. Selection lets
// the user copy numbers out of them.
QLabel* newLabel(const char* name, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::RichText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

// A table of texts under its header, the numbers set right.
void fillTable(QTableWidget* table, const std::vector<std::string>& header,
               const std::vector<std::vector<std::string>>& rows) {
    // clear() removes the items and header items but keeps the counts, so both counts are set
    // again right after.
    table->clear();
    table->setColumnCount(static_cast<int>(header.size()));
    table->setRowCount(static_cast<int>(rows.size()));
    for (std::size_t c = 0; c < header.size(); ++c)
        table->setHorizontalHeaderItem(static_cast<int>(c),
                                       new QTableWidgetItem(QString::fromStdString(header[c])));
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (std::size_t c = 0; c < header.size() && c < rows[r].size(); ++c) {
            auto* item = new QTableWidgetItem(QString::fromStdString(rows[r][c]));
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            table->setItem(static_cast<int>(r), static_cast<int>(c), item);
        }
}

// A level typed in a field: none when empty; a number from 0 to 1 (below 1 unless `toOne`),
// written .9 or 0.9, else a problem named after the field.
std::optional<double> typedLevel(const QLineEdit* field, const QString& name, bool toOne,
                                 QStringList* problems) {
    // Reads the number with the C locale, so the decimal mark is always '.' whatever the user's
    // locale. For example, "0,9" fails and ".9" gives 0.9. With toOne false, "1" is refused and
    // the problem reads "…from 0 up to (not including) 1."; "-0.1" is refused either way. With a
    // null `problems` a bad field is silently ignored.
    const QString text = field->text().trimmed();
    if (text.isEmpty()) return std::nullopt;
    bool ok = false;
    const double value = QLocale::c().toDouble(text, &ok);
    if (ok && value >= 0 && (toOne ? value <= 1 : value < 1)) return value;
    if (problems)
        *problems << QString("%1 takes a number from 0 %2 1.")
                         .arg(name, toOne ? "to" : "up to (not including)");
    return std::nullopt;
}

QLineEdit* newLevelField(const char* name, const QString& placeholder, QWidget* parent) {
    auto* field = new QLineEdit(parent);
    field->setObjectName(name);
    field->setPlaceholderText(placeholder);
    // Wide enough for "0.00000" in the field's own font, plus 24 pixels for the frame and padding.
    field->setMaximumWidth(field->fontMetrics().horizontalAdvance("0.00000") + 24);
    return field;
}

} // namespace

// Casts the application's shared window of kind Details; this is sound only as long as that kind
// is created as a DetailsWnd.
DetailsWnd* DetailsWnd::shared() {
    return static_cast<DetailsWnd*>(App()->shared(WindowKind::Details));
}

DetailsWnd::DetailsWnd(QWidget* parent) : QMainWindow(parent) {
    setObjectName("DetailsWnd");
    setWindowTitle("Details");
    setAttribute(Qt::WA_DeleteOnClose);
    auto* content = new QWidget(this);
    setCentralWidget(content);

    ScoresFld = newLabel("ScoresFld", content);
    ScoresFld->setWordWrap(true);
    ThresholdTable = new QTableWidget(content);
    ThresholdTable->setObjectName("ThresholdTable");
    ThresholdTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ThresholdTable->setTabKeyNavigation(false);
    ThresholdTable->verticalHeader()->hide();
    // Each row is the font's height plus 6 pixels, and the table keeps at least 8 such rows of
    // height, even when it has fewer.
    ThresholdTable->verticalHeader()->setDefaultSectionSize(ThresholdTable->fontMetrics().height() +
                                                            6);
    ThresholdTable->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    ThresholdTable->setMinimumHeight(ThresholdTable->verticalHeader()->defaultSectionSize() * 8);
    SummaryFld = newLabel("SummaryFld", content);
    BinormalFld = newLabel("BinormalFld", content);
    DetailsPlot = new ReportPlot(content);
    CutScoreTable = new QTableWidget(content);
    CutScoreTable->setObjectName("CutScoreTable");
    CutScoreTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    CutScoreTable->verticalHeader()->hide();
    CutScoreTable->verticalHeader()->setDefaultSectionSize(CutScoreTable->fontMetrics().height() +
                                                           6);
    CutScoreTable->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    CopyBtn = new QPushButton("Copy", content);
    CopyBtn->setObjectName("CopyBtn");
    SaveBtn = new QPushButton("Save", content);
    SaveBtn->setObjectName("SaveBtn");
    SaveFigureBtn = new QPushButton("Save Figure\u2026", content);
    SaveFigureBtn->setObjectName("SaveFigureBtn");
    FigureBtn = new QPushButton("Figure\u2026", content);
    FigureBtn->setObjectName("FigureBtn");
    for (QPushButton* button : {CopyBtn, SaveBtn, SaveFigureBtn, FigureBtn})
        button->setAutoDefault(false);

    // Beside the area: the fields, the bootstrap's button and progress under the numbers, always
    // in reach; the findings scroll with the report they belong to.
    auto* markerPart = new QWidget(content);
    markerPart->setObjectName("MarkerPart");
    PrevalenceFld = newLevelField("PrevalenceFld", "none", markerPart);
    PartialAreaFld = newLevelField("PartialAreaFld", "none", markerPart);
    PartialFocusBox = new QComboBox(markerPart);
    PartialFocusBox->setObjectName("PartialFocusBox");
    PartialFocusBox->addItems({"specificity", "sensitivity"});
    PartialFocusBox->setAccessibleName("Partial area over");
    SensitivityAtFld = newLevelField("SensitivityAtFld", "0.9", markerPart);
    SpecificityAtFld = newLevelField("SpecificityAtFld", "0.9", markerPart);
    // The replicate count goes into the label once, here, from bootstrapReplicates.
    BootstrapBtn =
        new QPushButton(QString("&Bootstrap %1 replicates").arg(bootstrapReplicates), markerPart);
    BootstrapBtn->setObjectName("BootstrapBtn");
    BootstrapBtn->setAutoDefault(false);
    BootstrapProgress = new QProgressBar(markerPart);
    BootstrapProgress->setObjectName("BootstrapProgress");
    // progressChanged feeds setValue directly, so the worker's progress is read on this 0–1000
    // scale. %p shows it as a percent.
    BootstrapProgress->setRange(0, 1000);
    BootstrapProgress->setFormat("Bootstrap %p%");
    BootstrapCancelBtn = new QPushButton("Cancel", markerPart);
    BootstrapCancelBtn->setObjectName("BootstrapCancelBtn");
    BootstrapCancelBtn->setAutoDefault(false);
    BootstrapProgress->hide();
    BootstrapCancelBtn->hide();
    bootstrap_ = new BackgroundWork(this);
    connect(bootstrap_, &BackgroundWork::progressChanged, BootstrapProgress,
            &QProgressBar::setValue);
    // While a bootstrap runs, its progress and Cancel appear and the button is disabled, so the
    // button cannot start a second run over the first.
    connect(bootstrap_, &BackgroundWork::runningChanged, this, [this](bool running) {
        BootstrapProgress->setVisible(running);
        BootstrapCancelBtn->setVisible(running);
        BootstrapBtn->setEnabled(!running);
    });
    MarkerFld = newLabel("MarkerFld", content);
    MarkerFld->setWordWrap(true);
    MarkerFld->hide();
    auto* fields = new QGridLayout(markerPart);
    fields->setContentsMargins({});
    // Each labelled field takes two grid columns: the label at column*2 and the field at
    // column*2+1. For example, addField(1, 1, …) puts the label in column 2 and the field in
    // column 3. The buddy lets the label's & shortcut focus the field.
    const auto addField = [&](int row, int column, const QString& label, QLineEdit* field) {
        auto* named = new QLabel(label, markerPart);
        named->setBuddy(field);
        fields->addWidget(named, row, column * 2);
        fields->addWidget(field, row, column * 2 + 1);
    };
    addField(0, 0, "Pre&valence:", PrevalenceFld);
    // The range's end and whether it is one of specificity or of sensitivity, read together.
    auto* partialLabel = new QLabel("Partial &area from:", markerPart);
    partialLabel->setBuddy(PartialAreaFld);
    auto* partial = new QHBoxLayout;
    partial->addWidget(PartialFocusBox);
    partial->addWidget(PartialAreaFld, 1);
    fields->addWidget(partialLabel, 0, 2);
    fields->addLayout(partial, 0, 3);
    addField(1, 0, "Sensitivity at s&pecificity:", SensitivityAtFld);
    addField(1, 1, "Specificity at se&nsitivity:", SpecificityAtFld);
    // Column 4 holds the bootstrap controls, with the progress and Cancel on row 0 and the button
    // on row 1. It takes all the spare width.
    fields->addWidget(BootstrapBtn, 1, 4);
    auto* running = new QHBoxLayout;
    running->addWidget(BootstrapProgress, 1);
    running->addWidget(BootstrapCancelBtn);
    fields->addLayout(running, 0, 4);
    fields->setColumnStretch(4, 1);
    for (QLineEdit* field : {PrevalenceFld, PartialAreaFld, SensitivityAtFld, SpecificityAtFld})
        connect(field, &QLineEdit::textChanged, this, &DetailsWnd::Event_MarkerChanged);
    connect(PartialFocusBox, &QComboBox::currentIndexChanged, this,
            &DetailsWnd::Event_MarkerChanged);
    connect(BootstrapBtn, &QPushButton::clicked, this, &DetailsWnd::BootstrapBtn_Action);
    connect(BootstrapCancelBtn, &QPushButton::clicked, this,
            &DetailsWnd::BootstrapCancelBtn_Action);
    connect(CopyBtn, &QPushButton::clicked, this, &DetailsWnd::CopyBtn_Action);
    connect(SaveBtn, &QPushButton::clicked, this, &DetailsWnd::SaveBtn_Action);
    connect(SaveFigureBtn, &QPushButton::clicked, this, &DetailsWnd::SaveFigureBtn_Action);
    connect(FigureBtn, &QPushButton::clicked, this, [] { showInFront(FigureWnd::shared()); });

    auto* numbers = new QVBoxLayout;
    numbers->addWidget(SummaryFld);
    numbers->addWidget(BinormalFld);
    numbers->addStretch();
    auto* top = new QHBoxLayout;
    top->addLayout(numbers);
    // The plot takes the width the window gains, and as much height.
    auto* picture = new QVBoxLayout;
    picture->addWidget(DetailsPlot);
    // Starts with the caption for grouped data only; showScores resets it once it knows whether
    // raw scores are there.
    auto* key = new QLabel(reportPlotCaption(false), content);
    key->setObjectName("PlotKey");
    key->setWordWrap(true);
    picture->addWidget(key);
    picture->addStretch();
    top->addLayout(picture, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(CopyBtn);
    buttons->addWidget(SaveBtn);
    buttons->addWidget(SaveFigureBtn);
    buttons->addWidget(FigureBtn);
    // The numbers scroll inside the window while the buttons stay in sight, so the window fits
    // a small or strongly scaled screen with its commands within reach.
    auto* numbersArea = new QWidget;
    auto* inner = new QVBoxLayout(numbersArea);
    inner->setContentsMargins({});
    inner->addWidget(ScoresFld);
    inner->addWidget(ThresholdTable);
    auto* groupedHeading = new QLabel("<b>The grouped table</b>", numbersArea);
    groupedHeading->setObjectName("GroupedHeading");
    inner->addWidget(groupedHeading);
    inner->addLayout(top, 1);
    // The table is as high as its rows; the plot above has what is left.
    CutScoreTable->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    CutScoreTable->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
    inner->addWidget(CutScoreTable);
    inner->addWidget(MarkerFld);
    auto* scroll = new QScrollArea(content);
    scroll->setObjectName("DetailsScroll");
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(numbersArea);
    auto* layout = new QVBoxLayout(content);
    layout->addWidget(scroll, 1);
    layout->addWidget(markerPart);
    layout->addLayout(buttons);

    // The menu handlers are registered after the menu is installed on this window.
    App()->menu().installOn(this, this);
    AddMenuHandlers();
    // A changed analysis rebuilds everything, and a withdrawn one empties the window.
    connect(&App()->analysisEvents(), &AnalysisEvents::changed, this,
            &DetailsWnd::Event_AnalysisChanged);
    connect(&App()->analysisEvents(), &AnalysisEvents::withdrawn, this,
            &DetailsWnd::Event_AnalysisWithdrawn);
    // Imported scores matter here only while no table's results are on show: those of a table
    // on show are withdrawn before the scores behind it go.
    connect(&App()->analysisEvents(), &AnalysisEvents::scoresChanged, this, [this] {
        // While a table is on show, the scores are left alone, since Event_AnalysisChanged or
        // Event_AnalysisWithdrawn will come for that table.
        if (!App()->analysisEvents().onShow()) Event_AnalysisWithdrawn();
    });
    // The first call fills the window with whatever the main window shows at the moment it opens.
    Event_AnalysisChanged();
    resize(760, 640);
}

void DetailsWnd::AddMenuHandlers() {
    // Builds a handler for each window kind that brings that shared window to the front; each
    // handler returns false, as FilePrint_Action also does.
    const auto open = [](WindowKind kind) {
        return [kind] {
            showInFront(App()->shared(kind));
            return false;
        };
    };
    addMenuHandler("ControlMenuItem", open(WindowKind::Control));
    addMenuHandler("DescriptionMenuItem", open(WindowKind::Description));
    addMenuHandler("AboutMenuItem", open(WindowKind::About));
    addMenuHandler("AboutROC", open(WindowKind::About));
    addMenuHandler("FilePrint", [this] { return FilePrint_Action(); });
}

void DetailsWnd::Event_EnableMenuItems() {
    ControlMenuItem()->setEnabled(true);
    DescriptionMenuItem()->setEnabled(true);
    AboutMenuItem()->setEnabled(true);
    AboutROC()->setEnabled(true);
    // Printing needs a report of the table; scores shown alone cannot be printed.
    FilePrint()->setEnabled(hasReport());
}

void DetailsWnd::Event_AnalysisChanged() {
    // Only the analysis whose results the main window shows, of the table on screen there.
    if (App()->nc <= 0 || !App()->analysisEvents().onShow()) {
        Event_AnalysisWithdrawn();
        return;
    }
    // The order matters. The old bootstrap goes first. report_ and scores_ are set before
    // updateMarker, because hasAnalysis and markerCounts read them. showMarker comes last, after
    // the reports it picks its sections from.
    forgetBootstrap();
    report_ = core::buildReport(*App(), App()->title);
    scores_ = App()->importedScores;
    const QStringList problems = updateMarker();
    showReport();
    showNumbers(true);
    showScores();
    showMarker(problems);
}

void DetailsWnd::Event_AnalysisWithdrawn() {
    // The last report belongs to a table no longer on screen: none of its numbers stay in
    // sight, and none can be copied or saved as if they were the table's.
    forgetBootstrap();
    // An empty report has no cut scores, so hasReport turns false and Copy, Save and Print treat
    // the report as absent.
    report_ = {};
    scores_.reset();
    marker_.reset();
    showMarker({});
    ScoresFld->hide();
    ThresholdTable->hide();
    // Found by the object name given in the constructor; renaming it there breaks this lookup.
    findChild<QLabel*>("GroupedHeading")->hide();
    SummaryFld->setText("<b>No analysis of the table on screen.</b><br>Press Calculate in the "
                        "main window to see the details of the table shown there.");
    BinormalFld->clear();
    CutScoreTable->clear();
    CutScoreTable->setRowCount(0);
    CutScoreTable->setColumnCount(0);
    // Handing the plot the empty report clears its grouped curve.
    DetailsPlot->setReport(report_);
    showNumbers(false);
    // This must follow showNumbers(false): showScoresAlone turns the buttons and the marker fields
    // back on for the scores.
    if (App()->scoresWithoutTable()) showScoresAlone();
}

// Scores too many for the main window's table are the analysis on hand: their part alone, with
// their curve, to copy and save.
void DetailsWnd::showScoresAlone() {
    // Here hasReport is false but hasAnalysis is true through scores_, so the findings are those
    // of the scores.
    scores_ = App()->importedScores;
    const QStringList problems = updateMarker();
    SummaryFld->clear();
    showScores();
    showMarker(problems);
    DetailsPlot->show();
    // The plot shows only the scores' curve here, so the key is hidden.
    findChild<QLabel*>("PlotKey")->hide();
    for (QPushButton* button : {CopyBtn, SaveBtn, SaveFigureBtn, FigureBtn})
        button->setEnabled(true);
    findChild<QWidget*>("MarkerPart")->show();
}

void DetailsWnd::showNumbers(bool shown) {
    // Without a report the plot, its key and the empty table would only be blank space.
    for (QWidget* part : {static_cast<QWidget*>(DetailsPlot), static_cast<QWidget*>(CutScoreTable),
                          static_cast<QWidget*>(findChild<QLabel*>("PlotKey"))})
        part->setVisible(shown);
    for (QPushButton* button : {CopyBtn, SaveBtn, SaveFigureBtn, FigureBtn})
        button->setEnabled(shown);
    findChild<QWidget*>("MarkerPart")->setVisible(shown);
}

void DetailsWnd::showScores() {
    // A non-empty `gone` is shown as escaped text under "Raw scores" when no scores remain. The
    // field shows if either the scores or that text is present.
    const QString gone = App()->importedScoresGone;
    ScoresFld->setVisible(scores_ || !gone.isEmpty());
    ThresholdTable->setVisible(scores_ != nullptr);
    // The grouped heading only makes sense when the scores came with a table.
    findChild<QLabel*>("GroupedHeading")->setVisible(scores_ && !scores_->withoutTable());
    // Without scores, the plot gets an empty ungrouped curve, which removes the one shown before.
    DetailsPlot->setUngrouped(scores_ ? core::curvePoints(scores_->analysis, 0.002)
                                      : std::vector<std::pair<double, double>>{});
    findChild<QLabel*>("PlotKey")->setText(reportPlotCaption(scores_ != nullptr));
    if (!scores_) {
        ScoresFld->setText("<b>Raw scores</b><br>" + gone.toHtmlEscaped());
        return;
    }
    // Their source and their ungrouped analysis, picked from the report document by key.
    const core::Document document = detailsDocument(nullptr, scores_.get(), marker());
    const core::Section& analysis = *sectionHolding(document, "thresholds");
    ScoresFld->setText("<b>The raw scores, ungrouped</b>" +
                       valuesHtml(*findSection(document, "source")) +
                       sectionHtml(analysis, QString()));
    const core::Table& thresholds = *findTable(analysis, "thresholds");
    fillTable(ThresholdTable, core::textHeader(thresholds), core::textRows(thresholds));
}

std::string DetailsWnd::delimited(char separator) const {
    // Without a report, the machine document carries the scores' part alone.
    return core::documentText(
        detailsMachineDocument(hasReport() ? &report_ : nullptr, scores_.get(), marker()),
        core::ReportFormat::Csv, separator);
}

void DetailsWnd::showReport() {
    // The grouped table's analysis, picked from the report document by key: its values and
    // warnings under the table's own title, and its binormal fit apart.
    const core::Document document = detailsDocument(&report_, scores_.get(), marker());
    // The grouped analysis is the section holding the "cut_scores" table. A missing "title" value
    // gives an empty heading.
    const core::Section& analysis = *sectionHolding(document, "cut_scores");
    const core::Value* title = findValue(analysis, "title");
    SummaryFld->setText(sectionHtml(
        analysis,
        QString::fromStdString(title ? core::datumText(title->datum) : "").toHtmlEscaped()));
    const core::Bullets* warnings = findBullets(analysis, "warnings");
    // The summary wraps only when it carries warnings, and the binormal text only when
    // report_.binormal.fit is false.
    SummaryFld->setWordWrap(warnings && !warnings->items.empty());
    BinormalFld->setText(sectionHtml(*findSection(analysis, "binormal")));
    BinormalFld->setWordWrap(!report_.binormal.fit);

    const core::Table& cuts = *findTable(analysis, "cut_scores");
    fillTable(CutScoreTable, core::textHeader(cuts), core::textRows(cuts));
    DetailsPlot->setReport(report_);
}

void DetailsWnd::CopyBtn_Action() {
    // The clipboard gets the same machine document that Save writes, in clipboard form. A quiet
    // note by the button confirms the copy.
    App()->services.clipboard->setText(clipboardText(
        detailsMachineDocument(hasReport() ? &report_ : nullptr, scores_.get(), marker())));
    noteQuietly(CopyBtn, "Copied to clipboard");
}

void DetailsWnd::SaveBtn_Action() {
    // The suggested name comes from the table's title, falling back to "ROC Details". For example,
    // a title that fileNameFromTitle keeps as "Trial" gives "Trial.csv".
    const QString suggested =
        platform::fileNameFromTitle(QString::fromStdString(report_.table.title), "ROC Details") +
        ".csv";
    const auto path = App()->services.saveDialog->chooseTextFile(this, suggested);
    // An empty optional means the dialog was cancelled, and nothing is written.
    if (!path) return;
    // Always written comma-separated. writeFileSafely returns an empty text on success and a
    // description of the problem otherwise.
    const QString problem =
        platform::writeFileSafely(*path, QByteArray::fromStdString(delimited(',')));
    if (!problem.isEmpty())
        App()->services.messageBox->show(
            this, QString("The details could not be saved as \"%1\": %2.").arg(*path, problem),
            platform::MessageKind::Warning);
}

void DetailsWnd::SaveFigureBtn_Action() {
    // With neither a report nor scores there is no curve to draw. The figure uses the plot's shown
    // side and its current ungrouped curve.
    if (!hasReport() && !scores_) return;
    saveFigure(this, reportPlotFigure(report_, DetailsPlot->side(), DetailsPlot->ungrouped()),
               platform::fileNameFromTitle(QString::fromStdString(report_.table.title), "ROC Plot"),
               "Save Figure", "figure");
}

bool DetailsWnd::FilePrint_Action() {
    // Every path returns false, whether printing went ahead, was refused or failed.
    if (!hasReport()) return false;
    const auto job = App()->services.printer->begin(
        this,
        platform::fileNameFromTitle(QString::fromStdString(report_.table.title), "ROC Details"));
    if (!job) return false;
    // printDocument returns a failure only when printing went wrong, and that failure's message is
    // shown as a warning.
    if (const auto failure = printDocument(*job, *printedReport(report_, scores_.get(), marker())))
        App()->services.messageBox->show(this, failure->message("details"),
                                         platform::MessageKind::Warning);
    return false;
}

} // namespace dalvira

namespace dalvira {

// Fields are read one by one, so each bad field adds its own problem while the good ones still
// count.
core::MarkerRequest DetailsWnd::typedRequest(QStringList* problems) const {
    core::MarkerRequest request;
    request.prevalence = typedLevel(PrevalenceFld, "The prevalence", true, problems);
    // Index 1 is "sensitivity", by the order of addItems in the constructor.
    const bool overSensitivity = PartialFocusBox->currentIndex() == 1;
    // The low end must stay below 1 (toOne false), so a range up to 1 is never empty.
    if (const auto low = typedLevel(PartialAreaFld,
                                    overSensitivity ? "The partial area's lower sensitivity"
                                                    : "The partial area's lower specificity",
                                    false, problems))
        request.partialArea =
            core::PartialAreaRange{overSensitivity ? core::PartialAreaFocus::Sensitivity
                                                   : core::PartialAreaFocus::Specificity,
                                   *low};
    // SensitivityAtFld holds the specificity at which the sensitivity is read, so its value goes
    // into request.specificity; SpecificityAtFld fills request.sensitivity the same way.
    request.specificity =
        typedLevel(SensitivityAtFld, "The specificity of the sensitivity", true, problems);
    request.sensitivity =
        typedLevel(SpecificityAtFld, "The sensitivity of the specificity", true, problems);
    return request;
}

// The raw scores take precedence over the grouped table, as the findings belong to the analysis
// shown first.
core::ThresholdCounts DetailsWnd::markerCounts() const {
    return scores_ ? core::thresholdCounts(scores_->analysis) : core::thresholdCounts(report_);
}

// With every field empty and no bootstrap, marker_ is cleared and the report stays as it was
// without findings. The problems are returned even then, so a bad field is still named.
QStringList DetailsWnd::updateMarker() {
    QStringList problems;
    const core::MarkerRequest request = typedRequest(&problems);
    if (!hasAnalysis() || (!request.any() && !bootstrapped_)) {
        marker_.reset();
        return problems;
    }
    // Without replicates nothing is drawn: the partial area and the prevalence at once.
    marker_ = core::findMarker(markerCounts(), request);
    if (marker_ && bootstrapped_) {
        marker_->bootstrap = bootstrapped_->bootstrap;
        // The bootstrap's partial area has its intervals, while the range is the one it drew.
        const auto& drawn = bootstrapRequest_.partialArea;
        // The bootstrap's partial area is used only when the range matches what it drew. For
        // example, if it drew specificity from 0.8 and the field now says 0.9, the fresh 0.9 area
        // stays; if the field goes back to 0.8, the bootstrap's area returns.
        if (drawn && request.partialArea && drawn->low == request.partialArea->low &&
            drawn->focus == request.partialArea->focus)
            marker_->partialArea = bootstrapped_->partialArea;
    }
    return problems;
}

void DetailsWnd::Event_MarkerChanged() {
    // With no analysis, field edits change nothing until one arrives.
    if (!hasAnalysis()) return;
    const QStringList problems = updateMarker();
    // The report is redrawn too, because its document carries the findings.
    if (hasReport()) showReport();
    showScores();
    showMarker(problems);
    // The findings sit below the tables: brought into sight as the user asks for them, once the
    // layout has made room for them.
    if (MarkerFld->isVisible())
        QTimer::singleShot(0, this, [this] {
            findChild<QScrollArea*>("DetailsScroll")->ensureWidgetVisible(MarkerFld, 0, 0);
        });
}

// The findings are picked from the analysis they belong to: "thresholds" with scores, else
// "cut_scores", in kMarkerSectionKeys order. The problems follow as escaped paragraphs. With
// neither, MarkerFld hides.
void DetailsWnd::showMarker(const QStringList& problems) {
    QString html;
    if (const core::MarkerFindings* findings = marker()) {
        // The findings' sections in the analysis they belong to, picked from the document.
        const core::Document document =
            detailsDocument(hasReport() ? &report_ : nullptr, scores_.get(), findings);
        if (const core::Section* analysis =
                sectionHolding(document, scores_ ? "thresholds" : "cut_scores"))
            for (const char* key : kMarkerSectionKeys)
                if (const core::Section* found = findSection(*analysis, key))
                    html += sectionHtml(*found);
    }
    for (const QString& problem : problems)
        html += "<p>" + problem.toHtmlEscaped() + "</p>";
    MarkerFld->setText(html);
    MarkerFld->setVisible(!html.isEmpty());
}

// The fields are read without collecting problems; bad ones simply ask for nothing. The seed is
// the constant kBootstrapSeed, not a fresh one.
void DetailsWnd::BootstrapBtn_Action() {
    if (!hasAnalysis()) return;
    core::MarkerRequest request = typedRequest();
    request.replicates = bootstrapReplicates;
    request.seed = core::kBootstrapSeed;
    using Result = std::optional<core::MarkerFindings>;
    bootstrap_->start<Result>(
        [counts = markerCounts(), request](const BackgroundWork::Progress& progress,
                                           const std::atomic<bool>* cancel) {
            core::BootstrapOptions options;
            options.progress = progress;
            options.cancel = cancel;
            return core::findMarker(counts, request, options);
        },
        [this, request](Result result) {
            if (!result || !result->bootstrap) return;
            bootstrapped_ = std::move(result);
            bootstrapRequest_ = request;
            Event_MarkerChanged();
        });
}

bool DetailsWnd::bootstrapping() const {
    return bootstrap_->running();
}

// Only the worker is stopped; the last finished bootstrap stays.
void DetailsWnd::BootstrapCancelBtn_Action() {
    bootstrap_->stop();
}

// Both members are cleared together, so updateMarker stops merging the old replicates.
void DetailsWnd::forgetBootstrap() {
    bootstrap_->stop();
    bootstrapped_.reset();
    bootstrapRequest_ = {};
}

} // namespace dalvira
