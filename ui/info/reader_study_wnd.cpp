/*
 * Reads a reader study file on a background thread, analyses it there, and shows the areas, the
 * tests, the variance components and the plot, with copy, save, save-figure and print of the
 * result. Requests from openFile, Column_Change and Covariance_Change all go through start, which
 * runs one QThread at a time, filling an Outcome that the thread's finished handler passes to
 * finished. That handler then shows the study, asks for columns or withdraws with a note. worker_,
 * cancel_, permille_ and next_ are shared between start, the handler, Cancel and the destructor. A
 * request made during a run waits in next_ while the run is cancelled. withdraw always runs before
 * results are shown and resets analysis_, which gates Copy, Save, Save Figure and Print.
 */
#include "reader_study_wnd.h"
#include "ui/common/widget_parts.h"

#include "core/report/reader_study_format.h"
#include "core/text/data_file.h"
#include "platform/drawing_surface.h"
#include "platform/file_saving.h"
#include "printed_document.h"
#include "ui/common/app_context.h"
#include "ui/common/figure_saving.h"
#include "ui/common/window_style.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QTextCursor>
#include <QTextDocument>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <new>
#include <sstream>

namespace dalvira {
namespace {

const char* const kStudyFilter = "Reader studies (*.csv *.tsv *.txt);;All files (*)";
// The figure is printed at this width, in points, below the numbers.
constexpr int kPrintedFigureSide = 340;

// Word-wrapped, selectable rich-text labels; the callers that show file names or notes switch them
// to plain text afterwards, so that characters such as '<' in a name appear as they are.
QLabel* newLabel(const char* name, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setWordWrap(true);
    label->setTextFormat(Qt::RichText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

// A table of texts as rich text: the first column to the left, the numbers to the right.
QString htmlTable(const std::vector<std::string>& header,
                  const std::vector<std::vector<std::string>>& rows) {
    // Every cell is HTML-escaped, because the texts include names taken from the study file; the
    // first column is left-aligned and the rest right-aligned, in the header row as in the data
    // rows.
    QString html = "<table cellspacing=\"0\" cellpadding=\"3\"><tr>";
    for (std::size_t c = 0; c < header.size(); ++c)
        html += QString("<th align=\"%1\">%2</th>")
                    .arg(c == 0 ? "left" : "right", text(header[c]).toHtmlEscaped());
    html += "</tr>";
    for (const auto& row : rows) {
        html += "<tr>";
        for (std::size_t c = 0; c < row.size(); ++c)
            html += QString("<td align=\"%1\">%2</td>")
                        .arg(c == 0 ? "left" : "right", text(row[c]).toHtmlEscaped());
        html += "</tr>";
    }
    return html + "</table>";
}

QString htmlLines(const std::vector<core::ReportLine>& lines) {
    // Two columns of label and value, the value set off by two non-breaking spaces.
    QString html = "<table cellspacing=\"0\" cellpadding=\"2\">";
    for (const core::ReportLine& line : lines)
        html += QString("<tr><td>%1</td><td>&nbsp;&nbsp;%2</td></tr>")
                    .arg(text(line.label).toHtmlEscaped(), text(line.value).toHtmlEscaped());
    return html + "</table>";
}

// A heading, what the test answers, the sentence to quote, and the pairs.
QString testSection(const QString& heading, const QString& scope, const std::string& sentence,
                    const core::ReaderStudyAnalysis& a, const std::vector<core::TestPair>& pairs) {
    // Only the sentence is escaped; heading and scope go in as markup, so callers pass fixed text
    // for them.
    return QString("<p><b>%1</b> &mdash; %2<br><span style=\"font-size: large\">%3</span></p>")
               .arg(heading, scope, text(sentence).toHtmlEscaped()) +
           htmlTable(core::pairHeader(pairs), core::pairRows(a, pairs));
}

// "reader and case", "reader, test and case".
QString namedList(const QStringList& names) {
    // With {"reader", "test", "case"} the first two are joined by commas and the last by "and",
    // giving "reader, test and case"; a single name is returned alone, and an empty list gives an
    // empty string.
    if (names.size() < 2) return names.join("");
    return QStringList(names.mid(0, names.size() - 1)).join(", ") + " and " + names.back();
}

// The report as a document to print: the numbers as aligned text, each line a line of its own so
// that pages break between lines, then the figure.
std::unique_ptr<QTextDocument> printedStudy(const QString& title, const std::string& report,
                                            const platform::Figure& figure) {
    // No margin and the printed width, so that lines are laid out here as printDocument will
    // paginate them.
    auto document = std::make_unique<QTextDocument>();
    document->setDocumentMargin(0);
    document->setTextWidth(kPrintWidth);
    QTextCursor cursor(document.get());
    QFont heading = platform::fontForFamily("Helvetica");
    heading.setPixelSize(12);
    heading.setBold(true);
    QTextCharFormat format;
    format.setFont(heading);
    // The title, in bold at 12, fills the document's first block; every report line gets a block
    // of its own after it.
    cursor.insertText(title, format);
    // Columns line up only in a face of one width: the largest size up to 9 at which the widest
    // line fits the page.
    const QStringList lines = text(report).split('\n');
    QFont fixed = platform::fontForFamily("Courier");
    fixed.setStyleHint(QFont::Monospace);
    // Tries sizes 9 down to 5 and stops at the first one at which every line fits. If none fits,
    // the loop ends with size 5 set. For example, if the widest line measures 600 at 9, 533 at 8
    // and 467 at 7, then 7 is used.
    for (int size = 9; size >= 5; --size) {
        fixed.setPixelSize(size);
        double widest = 0;
        for (const QString& line : lines)
            widest = std::max(widest, QFontMetricsF(fixed).horizontalAdvance(line));
        if (widest <= kPrintWidth) break;
    }
    format.setFont(fixed);
    QTextBlockFormat block;
    // Lines that may not wrap, so each report line stays one laid-out line, its columns stay
    // aligned, and printBlocks breaks pages only between report lines.
    block.setNonBreakableLines(true);
    for (const QString& line : lines) {
        cursor.insertBlock(block, format);
        cursor.insertText(line, format);
    }
    // The figure takes a block of its own after the last report line.
    cursor.insertBlock(block, format);
    insertFigure(cursor, figure);
    return document;
}

} // namespace

// What a run in the background brings back.
struct ReaderStudyWnd::Outcome {
    // After a successful read the study is moved out of file into study, so file keeps only the
    // header, guesses and problem.
    core::StudyFile file; // the reading, when the run read the file
    // Shared and const, so that a covariance change can run the analysis again on the same study
    // without reading the file.
    std::shared_ptr<const core::ReaderStudy> study;
    // Present only when the analysis ran to its end; finished takes its absence as a failed or
    // undecided read.
    std::optional<core::ReaderStudyAnalysis> analysis;
    StudyPlotCurves curves;
    std::string error; // memory ran out
};

// The window the app registers under WindowKind::ReaderStudy, cast to this type.
ReaderStudyWnd* ReaderStudyWnd::shared() {
    return static_cast<ReaderStudyWnd*>(App()->shared(WindowKind::ReaderStudy));
}

// Deleted on close; the first withdraw leaves only the instructions showing until a study has been
// read.
ReaderStudyWnd::ReaderStudyWnd(QWidget* parent) : QMainWindow(parent) {
    setObjectName("ReaderStudyWnd");
    setWindowTitle("Reader Study");
    setAttribute(Qt::WA_DeleteOnClose);
    buildControls();
    App()->menu().installOn(this, this);
    addMenuHandler("FilePrint", [this] { return FilePrint_Action(); });
    withdraw("Open a reader study: a file with one reading a line, giving the reader, the test, "
             "the case, its truth and the rating. Every reader rates every case with every "
             "test.");
    resize(1000, 720);
}

// Dropping the queued job first means nothing can be started after this run. Setting the flag
// stops reading at its next progress report, but the analysis and the curves check no flag and run
// to their end before wait returns.
ReaderStudyWnd::~ReaderStudyWnd() {
    // A run under way uses nothing of the window's, but must end before the window goes.
    next_.reset();
    if (worker_) {
        cancel_->store(true);
        worker_->wait();
    }
}

// Builds the controls and their connections. The column choices, progress bar and Cancel stay
// hidden until a run or a question needs them.
void ReaderStudyWnd::buildControls() {
    auto* content = new QWidget(this);
    setCentralWidget(content);
    OpenBtn = newButton("OpenBtn", "&Open Study\u2026", content);
    FileFld = newLabel("FileFld", content);
    FileFld->setTextFormat(Qt::PlainText);
    CovarianceChoice = new QComboBox(content);
    CovarianceChoice->setObjectName("CovarianceChoice");
    CovarianceChoice->addItem("DeLong (placement values)");
    CovarianceChoice->addItem("Jackknife over cases");
    auto* covarianceLabel = new QLabel("Co&variance of the areas:", content);
    covarianceLabel->setBuddy(CovarianceChoice);

    ColumnsBox = new QWidget(content);
    ColumnsBox->setObjectName("ColumnsBox");
    auto* columns = new QFormLayout(ColumnsBox);
    columns->setContentsMargins(0, 0, 0, 0);
    // In the order of core::StudyColumn, since index c is cast to that enum for both the caption
    // and the job's columns.
    const char* names[core::kStudyColumns] = {"ReaderColumn", "TestColumn", "CaseColumn",
                                              "TruthColumn", "RatingColumn"};
    for (std::size_t c = 0; c < core::kStudyColumns; ++c) {
        auto* combo = new QComboBox(ColumnsBox);
        combo->setObjectName(names[c]);
        combo->setPlaceholderText("Choose the column");
        ColumnChoice[c] = combo;
        QString caption = text(core::studyColumnName(static_cast<core::StudyColumn>(c)));
        caption[0] = caption[0].toUpper();
        columns->addRow(caption + ":", combo);
        // Every column or truth choice reruns through Column_Change; askForColumns blocks these
        // signals while it fills the lists.
        connect(combo, &QComboBox::currentIndexChanged, this, &ReaderStudyWnd::Column_Change);
    }
    AbnormalValue = new QComboBox(ColumnsBox);
    AbnormalValue->setObjectName("AbnormalValue");
    AbnormalValue->setPlaceholderText("Choose the truth");
    columns->addRow("Abnormal cases:", AbnormalValue);
    connect(AbnormalValue, &QComboBox::currentIndexChanged, this, &ReaderStudyWnd::Column_Change);

    Progress = new QProgressBar(content);
    Progress->setObjectName("Progress");
    // Matches the per-mille progress the worker stores.
    Progress->setRange(0, 1000);
    Progress->setFormat("Reading\u2026 %p%");
    CancelBtn = newButton("CancelBtn", "Cancel", content);
    NoteFld = newLabel("NoteFld", content);
    NoteFld->setTextFormat(Qt::PlainText);
    NoteFld->setStyleSheet("color: #a00000; font-weight: bold");

    AreasTable = new QTableWidget(content);
    AreasTable->setObjectName("AreasTable");
    AreasTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    AreasTable->setTabKeyNavigation(false);
    AreasTable->verticalHeader()->hide();
    AreasTable->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // A fixed row height, so that showStudy can give the table exactly the height of its rows.
    AreasTable->verticalHeader()->setDefaultSectionSize(AreasTable->fontMetrics().height() + 6);
    AreasTable->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    // The table is kept as small as its contents and never scrolls itself; the scroll area around
    // the numbers scrolls instead.
    AreasTable->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    AreasTable->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    TestFld = newLabel("TestFld", content);
    ComponentsBtn = new QCheckBox("Show the variance &components", content);
    ComponentsBtn->setObjectName("ComponentsBtn");
    ComponentsFld = newLabel("ComponentsFld", content);
    ComponentsFld->hide();
    Plot = new StudyPlot(content);
    CopyBtn = newButton("CopyBtn", "&Copy", content);
    SaveBtn = newButton("SaveBtn", "Sa&ve", content);
    SaveFigureBtn = newButton("SaveFigureBtn", "Save &Figure\u2026", content);

    connect(OpenBtn, &QPushButton::clicked, this, &ReaderStudyWnd::OpenBtn_Action);
    connect(CancelBtn, &QPushButton::clicked, this, &ReaderStudyWnd::CancelBtn_Action);
    connect(CovarianceChoice, &QComboBox::currentIndexChanged, this,
            &ReaderStudyWnd::Covariance_Change);
    // The checkbox shows and hides the components directly; showStudy restores the same rule after
    // each result.
    connect(ComponentsBtn, &QCheckBox::toggled, ComponentsFld, &QLabel::setVisible);
    connect(CopyBtn, &QPushButton::clicked, this, &ReaderStudyWnd::CopyBtn_Action);
    connect(SaveBtn, &QPushButton::clicked, this, &ReaderStudyWnd::SaveBtn_Action);
    connect(SaveFigureBtn, &QPushButton::clicked, this, &ReaderStudyWnd::SaveFigureBtn_Action);

    auto* top = new QHBoxLayout;
    top->addWidget(OpenBtn);
    top->addWidget(FileFld, 1);
    top->addWidget(covarianceLabel);
    top->addWidget(CovarianceChoice);
    auto* reading = new QHBoxLayout;
    reading->addWidget(Progress, 1);
    reading->addWidget(CancelBtn);
    // The numbers scroll beside the figure, and the buttons stay in sight.
    auto* numbers = new QWidget;
    auto* inner = new QVBoxLayout(numbers);
    inner->setContentsMargins(0, 0, 0, 0);
    auto* areasHeading = new QLabel(numbers);
    areasHeading->setObjectName("AreasHeading");
    areasHeading->setWordWrap(true);
    inner->addWidget(areasHeading);
    inner->addWidget(AreasTable);
    inner->addWidget(TestFld);
    inner->addWidget(ComponentsBtn);
    inner->addWidget(ComponentsFld);
    inner->addStretch();
    auto* scroll = new QScrollArea(content);
    scroll->setObjectName("NumbersScroll");
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(numbers);
    auto* results = new QHBoxLayout;
    results->addWidget(scroll, 1);
    results->addWidget(Plot, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(CopyBtn);
    buttons->addWidget(SaveBtn);
    buttons->addWidget(SaveFigureBtn);
    auto* layout = new QVBoxLayout(content);
    layout->addLayout(top);
    layout->addWidget(ColumnsBox);
    layout->addLayout(reading);
    layout->addWidget(NoteFld);
    layout->addLayout(results, 1);
    layout->addLayout(buttons);
    ColumnsBox->hide();
    Progress->hide();
    CancelBtn->hide();
}

void ReaderStudyWnd::Event_EnableMenuItems() {
    // Print is available only while an analysis is shown, which withdraw ends.
    FilePrint()->setEnabled(analysis_.has_value());
}

// --- Reading and working out, in the background ------------------------------------------------

void ReaderStudyWnd::OpenBtn_Action() {
    // Nothing happens if the dialog is dismissed.
    if (const auto path = App()->services.fileDialog->open(
            this, "Open Reader Study", platform::proposedFolder(), kStudyFilter))
        openFile(*path);
}

void ReaderStudyWnd::openFile(const QString& path) {
    // A new file starts with no column choices and no study, so the run reads it and guesses the
    // columns itself. Covariance_Change does nothing until the file has been read.
    path_ = path;
    columns_ = {};
    study_.reset();
    FileFld->setText(shownName(path));
    ColumnsBox->hide();
    // A null study in the job means the file is read; the columns are empty for guessing.
    start({path, columns_, covariance(), nullptr});
}

// Only one run at a time. A request during a run replaces any request already waiting and cancels
// the run; the finished handler then starts it. Three quick requests during one run lead to one
// further run, of the last.
void ReaderStudyWnd::start(Job job) {
    if (worker_) {
        // A newer request: the run under way is of no use any more.
        next_ = std::move(job);
        cancel_->store(true);
        return;
    }
    // Clears the results and the note while the run is under way.
    withdraw({});
    Progress->setValue(0);
    Progress->show();
    CancelBtn->show();
    // Fresh flags for each run. The thread and its finished handler hold their own copies, so a
    // later run replacing cancel_ does not change what this run sees.
    cancel_ = std::make_shared<std::atomic<bool>>(false);
    permille_ = std::make_shared<std::atomic<int>>(0);
    auto outcome = std::make_shared<Outcome>();
    const auto cancel = cancel_;
    const auto permille = permille_;
    // Bytes to read, for progress: zero when a study is reused, and never negative.
    const std::uint64_t size =
        static_cast<std::uint64_t>(std::max<qint64>(job.study ? 0 : QFileInfo(job.path).size(), 0));
    worker_ = QThread::create([job = std::move(job), outcome, cancel, permille, size] {
        try {
            outcome->study = job.study;
            if (!outcome->study) {
                std::istringstream none;
                core::ByteSource source(QFile::encodeName(job.path).toStdString(), none);
                outcome->file = core::readReaderStudy(
                    source, shownName(job.path).toStdString(), job.columns,
                    [&](double done) {
                        permille->store(static_cast<int>(done * 1000));
                        return !cancel->load();
                    },
                    size);
                // No study means the reading failed, was cancelled or needs choices; file says
                // which, and analysis stays empty.
                if (!outcome->file.study) return;
                // The study moves into the shared pointer and the optional is emptied, so the
                // outcome does not hold it twice.
                outcome->study =
                    std::make_shared<const core::ReaderStudy>(std::move(*outcome->file.study));
                outcome->file.study.reset();
            }
            const core::ReaderStudy& study = *outcome->study;
            outcome->analysis = core::analyseReaderStudy(study, job.covariance);
            for (std::size_t t = 0; t < study.tests.size(); ++t) {
                // For each test, the curve pooled over all readers, and one curve for each reader.
                StudyPlotTest test{text(study.tests[t]), core::studyCurve(study, t), {}};
                for (std::size_t r = 0; r < study.readers.size(); ++r)
                    test.readers.push_back(core::studyCurve(study, t, r));
                outcome->curves.push_back(std::move(test));
            }
        } catch (const std::bad_alloc&) {
            // The handler checks error before analysis, so a run that ran out of memory is
            // reported as such.
            outcome->analysis.reset();
            outcome->error = "there is not enough memory to read it";
        }
    });
    // The thread object is a child of the window; the ticker is a child of the thread object, so
    // it is deleted with it.
    worker_->setParent(this);
    auto* ticker = new QTimer(worker_);
    // Every 100 ms the bar shows the current run's per mille, read from the window's pointer.
    connect(ticker, &QTimer::timeout, this, [this] { Progress->setValue(permille_->load()); });
    ticker->start(100);
    connect(worker_, &QThread::finished, this, [this, outcome, cancel] {
        // deleteLater, because this handler runs inside the thread object's own signal.
        worker_->deleteLater();
        worker_ = nullptr;
        Progress->hide();
        CancelBtn->hide();
        // A waiting request wins: this run's outcome is dropped unseen.
        if (next_) {
            start(*std::exchange(next_, std::nullopt));
            return;
        }
        // A run cancelled, or overtaken by another file since, may have finished all the same:
        // what it made is of a file or a choice the window no longer shows.
        if (cancel->load())
            return withdraw(QString("Reading \u201c%1\u201d was cancelled.").arg(shownName(path_)));
        finished(*outcome);
    });
    worker_->start();
}

// Cancel also drops a waiting request, so nothing runs afterwards.
void ReaderStudyWnd::CancelBtn_Action() {
    if (!worker_) return;
    next_.reset();
    cancel_->store(true);
}

// Checked in order: out of memory, then a finished analysis, then how the reading ended. An
// Undecided reading whose decimal mark is undecided, a Refused one and a Read one without analysis
// all end in the general message with the problem.
void ReaderStudyWnd::finished(const Outcome& outcome) {
    const QString name = shownName(path_);
    if (!outcome.error.empty())
        return withdraw(QString("Cannot read \u201c%1\u201d: %2.").arg(name, text(outcome.error)));
    if (outcome.analysis) return showStudy(outcome);
    const core::StudyFile& file = outcome.file;
    QString problem = text(file.problem);
    switch (file.outcome) {
    case core::StudyFile::Outcome::Cancelled:
        return withdraw(QString("Reading \u201c%1\u201d was cancelled.").arg(name));
    case core::StudyFile::Outcome::Unreadable:
        return withdraw(QString("Cannot read \u201c%1\u201d: it %2.").arg(name, problem));
    case core::StudyFile::Outcome::Undecided:
        // No column or truth chosen below settles a decimal mark: the file itself must.
        if (!file.decimalUndecided) return askForColumns(file);
        break;
    case core::StudyFile::Outcome::Refused:
    case core::StudyFile::Outcome::Read:
        break;
    }
    // The problem becomes a sentence: first letter capitalised and a full stop added when it ends
    // without one.
    if (!problem.isEmpty()) problem[0] = problem[0].toUpper();
    if (!problem.endsWith('.')) problem += '.';
    withdraw(QString("\u201c%1\u201d cannot be analysed. %2").arg(name, problem));
}

void ReaderStudyWnd::askForColumns(const core::StudyFile& file) {
    {
        // Signals are blocked while the lists are refilled and preset; otherwise each change would
        // call Column_Change and start runs halfway. The blockers release at the end of this
        // scope.
        std::vector<QSignalBlocker> blockers;
        for (QComboBox* combo : ColumnChoice)
            blockers.emplace_back(combo);
        blockers.emplace_back(AbnormalValue);
        for (std::size_t c = 0; c < core::kStudyColumns; ++c) {
            QComboBox* combo = ColumnChoice[c];
            combo->clear();
            for (std::size_t k = 0; k < file.header.size(); ++k)
                combo->addItem(
                    file.header[k].empty()
                        ? QString("Column %1").arg(k + 1)
                        : QString("%1 (column %2)").arg(text(file.header[k])).arg(k + 1));
            // Presets each column to the reader's guess for it.
            combo->setCurrentIndex(file.columns[c]);
        }
        AbnormalValue->clear();
        for (const std::string& value : file.statusValues)
            AbnormalValue->addItem(text(value));
        // The abnormal truth starts unchosen, so the user must pick it.
        AbnormalValue->setCurrentIndex(-1);
    }
    ColumnsBox->show();
    // The truth list is enabled only when the file leaves the coding undecided; that question is
    // asked before any about columns.
    AbnormalValue->setEnabled(file.codingUndecided);
    if (file.codingUndecided) {
        QStringList values;
        for (const std::string& value : file.statusValues)
            values << QString("\u201c%1\u201d").arg(text(value));
        return withdraw(QString("Which truth marks the abnormal cases, %1? Choose it as Abnormal "
                                "cases.")
                            .arg(values.join(" or ")));
    }
    QStringList missing;
    for (const core::StudyColumn column : file.undecided)
        missing << text(core::studyColumnName(column));
    // With missing {"reader", "case"} this reads: Which columns hold the reader and case? Choose
    // them below, followed by the problem in parentheses.
    withdraw(QString("Which %1 the %2? Choose %3 below. (%4.)")
                 .arg(missing.size() > 1 ? "columns hold" : "column holds", namedList(missing),
                      missing.size() > 1 ? "them" : "it", [&] {
                          QString why = text(file.problem);
                          why[0] = why[0].toUpper();
                          return why;
                      }()));
}

void ReaderStudyWnd::Column_Change() {
    for (std::size_t c = 0; c < core::kStudyColumns; ++c) {
        const int k = ColumnChoice[c]->currentIndex();
        // Column choices are stored as 1-based column numbers in text, index 2 giving "3"; no
        // choice gives an empty string.
        columns_.columns[c] = k < 0 ? std::string() : std::to_string(k + 1);
    }
    columns_.abnormal = AbnormalValue->currentIndex() < 0
                            ? std::string()
                            : AbnormalValue->currentText().toStdString();
    // The user's choice is asked for until every column has one.
    for (const QComboBox* combo : ColumnChoice)
        if (combo->currentIndex() < 0) return;
    // Runs again once every column is chosen, with study null so the file is read with these
    // columns; the abnormal truth need not be chosen.
    start({path_, columns_, covariance(), nullptr});
}

core::StudyCovariance ReaderStudyWnd::covariance() const {
    // Index 1 means the jackknife; any other index, including none, means DeLong.
    return CovarianceChoice->currentIndex() == 1 ? core::StudyCovariance::Jackknife
                                                 : core::StudyCovariance::DeLong;
}

void ReaderStudyWnd::Covariance_Change() {
    // Reruns only the analysis on the study already read, with the same path and columns.
    if (!study_) return;
    start({path_, columns_, covariance(), study_});
}

// --- Showing ---------------------------------------------------------------------------------

void ReaderStudyWnd::withdraw(const QString& note) {
    // Resets the analysis and hides every result; an empty note hides the note field as well.
    analysis_.reset();
    NoteFld->setText(note);
    NoteFld->setVisible(!note.isEmpty());
    AreasTable->clear();
    AreasTable->setRowCount(0);
    AreasTable->setColumnCount(0);
    AreasTable->hide();
    // The heading is not a member and is found by its object name.
    findChild<QLabel*>("AreasHeading")->hide();
    TestFld->clear();
    ComponentsFld->clear();
    ComponentsBtn->hide();
    ComponentsFld->hide();
    Plot->setCurves({});
    Plot->hide();
    for (QPushButton* button : {CopyBtn, SaveBtn, SaveFigureBtn})
        button->setEnabled(false);
}

void ReaderStudyWnd::showStudy(const Outcome& outcome) {
    // A covariance rerun reads no file and brings no source, so the one from the last read is
    // kept.
    if (!outcome.file.source.empty()) source_ = outcome.file.source;
    study_ = outcome.study;
    // withdraw resets analysis_, so the analysis is set only after it.
    withdraw({});
    analysis_ = outcome.analysis;
    const core::ReaderStudyAnalysis& a = *analysis_;

    const auto header = core::areaHeader(a);
    const auto rows = core::areaRows(a);
    AreasTable->setColumnCount(static_cast<int>(header.size()));
    AreasTable->setRowCount(static_cast<int>(rows.size()));
    for (std::size_t c = 0; c < header.size(); ++c)
        AreasTable->setHorizontalHeaderItem(static_cast<int>(c),
                                            new QTableWidgetItem(text(header[c])));
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (std::size_t c = 0; c < rows[r].size(); ++c) {
            auto* item = new QTableWidgetItem(text(rows[r][c]));
            item->setTextAlignment((c == 0 ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter);
            // With more than one reader the last row is set in bold.
            if (a.readers.size() > 1 && r + 1 == rows.size()) {
                QFont bold = item->font();
                bold.setBold(true);
                item->setFont(bold);
            }
            AreasTable->setItem(static_cast<int>(r), static_cast<int>(c), item);
        }
    // As high as its rows: the numbers below follow at once.
    AreasTable->setFixedHeight(AreasTable->horizontalHeader()->sizeHint().height() +
                               AreasTable->verticalHeader()->length() +
                               2 * AreasTable->frameWidth());
    // The fixed height, header plus rows plus frame, lets the numbers below follow the table at
    // once.
    AreasTable->show();
    auto* heading = findChild<QLabel*>("AreasHeading");
    heading->setText(a.readers.size() > 1
                         ? "<b>Areas</b> (empirical, ties counted half): each reader with each "
                           "test, and each test's mean"
                         : "<b>Areas</b> (empirical, ties counted half) of the one reader");
    heading->show();

    // The covariance text is the value of the last design line.
    QString tests = QString("<p>%1 normal and %2 abnormal cases; covariance of the areas: %3.</p>")
                        .arg(a.nNormal)
                        .arg(a.nAbnormal)
                        .arg(text(core::designLines(a).back().value));
    // A section is added for each analysis the result holds: random readers, fixed readers, one
    // reader.
    if (const auto& random = a.randomReaders) {
        tests += testSection("Random readers and random cases",
                             "for readers and cases in general (Obuchowski-Rockette, Hillis df)",
                             core::randomReadersSentence(*random), a, random->pairs);
        tests += "<p>Each test's mean area, with its own interval:</p>" +
                 htmlTable(core::testMeanHeader(), core::testMeanRows(a, *random));
    }
    if (const auto& fixed = a.fixedReaders)
        tests += testSection("Fixed readers, random cases", "for these readers only",
                             core::chiSquareSentence(fixed->chiSquare, fixed->df, fixed->p), a,
                             fixed->pairs);
    if (const auto& one = a.oneReader)
        tests +=
            testSection("One reader", "DeLong's test of equal areas; pairs with Holm's p",
                        core::chiSquareSentence(one->chiSquare, one->df, one->p), a, one->pairs);
    TestFld->setText(tests);
    ComponentsBtn->setVisible(a.readers.size() > 1);
    ComponentsFld->setText(htmlLines(core::componentLines(a)));
    // Visible only with several readers and the box checked, so the box's state carries over from
    // one result to the next.
    ComponentsFld->setVisible(ComponentsBtn->isVisible() && ComponentsBtn->isChecked());
    Plot->setCurves(outcome.curves);
    Plot->show();
    for (QPushButton* button : {CopyBtn, SaveBtn, SaveFigureBtn})
        button->setEnabled(true);
    // The covariance was changed while the file was being read: the analysis follows it.
    if (a.covariance != covariance()) Covariance_Change();
}

// --- Copy, Save, Save Figure, Print
// ----------------------------------------------------------------

QString ReaderStudyWnd::studyName() const {
    // The file name without its last suffix: "study.v2.csv" gives "study.v2".
    return QFileInfo(path_).completeBaseName();
}

std::string ReaderStudyWnd::delimited(char separator) const {
    // Empty when no analysis is shown.
    return analysis_ ? core::studyReportDelimited(*analysis_, source_, separator) : std::string();
}

void ReaderStudyWnd::CopyBtn_Action() {
    if (!analysis_) return;
    // Tab-separated for the clipboard; Save writes the same report comma-separated.
    App()->services.clipboard->setText(text(delimited('\t')));
    noteQuietly(CopyBtn, "Copied to clipboard");
}

void ReaderStudyWnd::SaveBtn_Action() {
    if (!analysis_) return;
    const auto path = App()->services.saveDialog->chooseTextFile(
        this, platform::fileNameFromTitle(studyName(), "Reader Study") + ".csv");
    if (!path) return;
    const QString problem =
        platform::writeFileSafely(*path, QByteArray::fromStdString(delimited(',')));
    // writeFileSafely returns an empty text on success, otherwise the reason shown in the warning.
    if (!problem.isEmpty())
        App()->services.messageBox->show(
            this, QString("The reader study could not be saved as \"%1\": %2.").arg(*path, problem),
            platform::MessageKind::Warning);
}

void ReaderStudyWnd::SaveFigureBtn_Action() {
    // The figure is saved at the size of the plot as it is currently shown.
    if (!analysis_) return;
    // The figure at the size it is shown, in any of the figure formats.
    saveFigure(this, studyPlotFigure(Plot->curves(), Plot->size()),
               platform::fileNameFromTitle(studyName(), "Reader Study"), "Save Figure", "figure");
}

bool ReaderStudyWnd::FilePrint_Action() {
    if (!analysis_) return false;
    const auto job = App()->services.printer->begin(
        this, platform::fileNameFromTitle(studyName(), "Reader Study"));
    if (!job) return false;
    // The report text, then the figure 340 points square; printDocument sets the width again and
    // breaks pages between lines.
    const auto document =
        printedStudy(QString("Reader study: %1").arg(shownName(path_)),
                     core::studyReportText(*analysis_, source_),
                     studyPlotFigure(Plot->curves(), {kPrintedFigureSide, kPrintedFigureSide}));
    // printDocument ends the job in every case; only a failure is reported.
    if (const auto failure = printDocument(*job, *document))
        App()->services.messageBox->show(this, failure->message("reader study"),
                                         platform::MessageKind::Warning);
    return false;
}

} // namespace dalvira
