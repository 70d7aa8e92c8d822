/*
 * Compares the areas under two ROC curves in one of two modes and shows the result as a plot, a
 * list of values and a sentence, with Copy, Save and Save Figure. In table mode, the main window's
 * analysis is compared with a table file; the file is read at once, and the two are treated as
 * independent tests. In score mode, a file is first surveyed by BackgroundReading, and its columns
 * fill the choices. Each later change of choice starts a second reading, which compares two score
 * columns of the same cases as paired tests. surveying_ is non-empty only while a survey runs,
 * scorePath_ only after a survey succeeds, and comparison_ only while a result is shown; the
 * buttons are enabled only while comparison_ is set.
 */
#include "compare_wnd.h"
#include "ui/common/widget_parts.h"

#include "core/input/score_reading.h"
#include "core/input/table_file.h"
#include "core/stats/score_analysis.h"
#include "core/text/data_file.h"
#include "platform/file_saving.h"
#include "report_plot.h"
#include "ui/common/app_context.h"
#include "ui/common/background_reading.h"
#include "ui/common/document_render.h"
#include "ui/common/figure_saving.h"
#include "ui/common/score_questions.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QStatusBar>
#include <QVBoxLayout>

#include <sstream>

namespace dalvira {

// Two score columns read and compared on the reading's thread, so that a file of millions of
// cases leaves the window answering; only what the window shows comes back.
struct PairedReading {
    // Empty when the cases were read, and also when the problem is one that readingError gives no
    // words for, such as too many skipped lines.
    std::string error;
    std::int64_t linesSkipped = 0;
    // The skipped lines that the note lists, each with its line number and reason.
    std::vector<core::ScoreCases::Skipped> firstSkipped;
    // Most lines of cases could not be read, said with the first of them; else empty.
    std::string mostSkipped;
    std::optional<core::AreaComparison> comparison; // none unless both groups hold a case
    std::vector<core::RocPoint> first, second;
};

namespace {

// What a reading's problem says of the file after its name, as a background reading's error;
// empty for those that are no error of the file.
std::string readingError(const core::ScoreProblem& problem) {
    // Only unreadable, changed and out-of-memory files yield text. Other kinds return empty, so
    // callers check their own fields instead, as the paired reading does with mostSkipped.
    switch (problem.kind) {
    case core::ScoreProblem::Kind::Unreadable:
    case core::ScoreProblem::Kind::Changed:
        return problem.text;
    case core::ScoreProblem::Kind::OutOfMemory:
        return BackgroundReading::kNoMemory;
    default:
        return {};
    }
}

// The folder the main window opens and saves data files in, so that both windows start where
// the user's files are.
const char* const kTableFilter = "Tables (*.csv);;All files (*)";
const char* const kScoreFilter = "Scores (*.csv *.tsv *.txt);;All files (*)";
// How long status-bar messages stay, in milliseconds.
constexpr int kMessageMs = 4000;

std::string localPath(const QString& path) {
    // Encodes the path in the file system's local encoding, for core functions that take
    // std::string paths.
    return QFile::encodeName(path).toStdString();
}

// The main window's title, which names the table on screen.
QString titleOnScreen() {
    // Trimmed, so that a title of spaces counts as no title and compareTables falls back to "Table
    // on screen".
    return QString::fromStdString(App()->title).trimmed();
}

QLabel* newLabel(const char* name, QWidget* parent, bool wrap = true) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setWordWrap(wrap);
    // Lets the user select and copy a file name or a note with the mouse, but not edit it.
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

QComboBox* newCombo(const char* name, QWidget* parent) {
    auto* combo = new QComboBox(parent);
    combo->setObjectName(name);
    combo->setPlaceholderText("Choose the column");
    // AdjustToContents widens each list to fit its longest column name.
    combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    return combo;
}

// What the file-reading core says of a file ("holds no cases") made a sentence about it.
QString aboutFile(const QString& path, const std::string& predicate) {
    // Example: a file named x.csv and "holds no cases" give “x.csv” holds no cases.
    return QString("\u201c%1\u201d %2.").arg(shownName(path), text(predicate));
}

QString sentence(std::string s) {
    // Capitalises only the first byte and adds a full stop: "no status column" becomes "No status
    // column.". An empty string gives ".".
    if (!s.empty()) s[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(s[0])));
    return text(s) + ".";
}

} // namespace

CompareWnd* CompareWnd::shared() {
    return static_cast<CompareWnd*>(App()->shared(WindowKind::Compare));
}

CompareWnd::CompareWnd(QWidget* parent) : QMainWindow(parent) {
    setObjectName("CompareWnd");
    setWindowTitle("Compare");
    setAttribute(Qt::WA_DeleteOnClose);
    // reading_ must exist before buildControls, which connects to its progress signal.
    reading_ = new BackgroundReading(this);
    buildControls();
    // The Window items need no handlers here: the menu brings their windows forward from any
    // window and enables each wherever its window is not the one in front.
    App()->menu().installOn(this, this);
    // Only table mode follows the main window's analysis; Event_AnalysisChanged ignores changes in
    // score mode.
    connect(&App()->analysisEvents(), &AnalysisEvents::changed, this,
            &CompareWnd::Event_AnalysisChanged);
    // With an analysis on screen there is a first test already; without one, a score file
    // is the way to start.
    (App()->nc > 0 ? TablesMode : ScoresMode)->setChecked(true);
    // Called directly because only TablesMode's toggled signal is connected. Checking ScoresMode
    // on a new window toggles nothing, so without this call no first comparison would be made.
    Mode_Change();
    fitScreen();
}

void CompareWnd::buildControls() {
    auto* content = new QWidget(this);
    setCentralWidget(content);
    TablesMode = new QRadioButton("&The table on screen against a table file", content);
    TablesMode->setObjectName("TablesMode");
    ScoresMode = new QRadioButton("T&wo score columns of one file (the same cases)", content);
    ScoresMode->setObjectName("ScoresMode");
    auto* modes = new QButtonGroup(this);
    modes->addButton(TablesMode);
    modes->addButton(ScoresMode);
    // One connection serves both radios: in their exclusive group, any change of mode toggles
    // TablesMode on or off.
    connect(TablesMode, &QRadioButton::toggled, this, &CompareWnd::Mode_Change);

    Sources = new QStackedWidget(content);
    Sources->setObjectName("Sources");
    auto* tables = new QWidget(Sources);
    OnScreenFld = newLabel("OnScreenFld", tables);
    TableFileBtn = newButton("TableFileBtn", "Table &File\u2026", tables);
    TableFileFld = newLabel("TableFileFld", tables);
    auto* tablesForm = new QFormLayout(tables);
    tablesForm->setContentsMargins(0, 0, 0, 0);
    tablesForm->addRow("First:", OnScreenFld);
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(TableFileBtn);
    fileRow->addWidget(TableFileFld, 1);
    tablesForm->addRow("Second:", fileRow);
    // Page 0 of Sources is the tables page and page 1 the scores page; Mode_Change relies on that
    // order.
    Sources->addWidget(tables);

    auto* scores = new QWidget(Sources);
    ScoreFileBtn = newButton("ScoreFileBtn", "Score &File\u2026", scores);
    ScoreFileFld = newLabel("ScoreFileFld", scores);
    StatusColumn = newCombo("StatusColumn", scores);
    AbnormalValue = newCombo("AbnormalValue", scores);
    AbnormalValue->setPlaceholderText("Choose the status");
    FirstColumn = newCombo("FirstColumn", scores);
    SecondColumn = newCombo("SecondColumn", scores);
    HigherIsAbnormal = new QCheckBox("&Higher scores are more abnormal", scores);
    HigherIsAbnormal->setObjectName("HigherIsAbnormal");
    HigherIsAbnormal->setChecked(true);
    LeaveOutOther = new QCheckBox(scorefile::leaveOutCaption(0), scores);
    LeaveOutOther->setObjectName("LeaveOutOther");
    DecimalMark = newCombo("DecimalMark", scores);
    DecimalMark->setPlaceholderText("Choose the mark");
    DecimalMark->addItems(scorefile::markNames());
    auto* scoreForm = new QFormLayout(scores);
    scoreForm_ = scoreForm;
    scoreForm->setContentsMargins(0, 0, 0, 0);
    auto* scoreFileRow = new QHBoxLayout;
    scoreFileRow->addWidget(ScoreFileBtn);
    scoreFileRow->addWidget(ScoreFileFld, 1);
    scoreForm->addRow("File:", scoreFileRow);
    scoreForm->addRow("&Status column:", StatusColumn);
    scoreForm->addRow("&Abnormal cases:", AbnormalValue);
    scoreForm->addRow(QString(), LeaveOutOther);
    scoreForm->addRow("First test:", FirstColumn);
    scoreForm->addRow("Second test:", SecondColumn);
    scoreForm->addRow("&Decimal mark:", DecimalMark);
    scoreForm->addRow(QString(), HigherIsAbnormal);
    // These rows stay hidden until showOpenQuestions finds that the chosen columns raise their
    // questions.
    scoreForm->setRowVisible(LeaveOutOther, false);
    scoreForm->setRowVisible(DecimalMark, false);
    Sources->addWidget(scores);

    Progress = new QProgressBar(content);
    Progress->setObjectName("Progress");
    Progress->setRange(0, 1000);
    Progress->setFormat("Reading\u2026 %p%");
    CancelBtn = newButton("CancelBtn", "Cancel", content);
    // progressChanged feeds the bar directly, and %p shows its value as a percentage of the 0 to
    // 1000 range.
    connect(reading_, &BackgroundReading::progressChanged, Progress, &QProgressBar::setValue);
    connect(CancelBtn, &QPushButton::clicked, this, &CompareWnd::CancelBtn_Action);

    NoteFld = newLabel("NoteFld", content);
    NoteFld->setStyleSheet("color: #a00000; font-weight: bold");
    ComparePlot = new ComparisonPlot(content);
    AreasFld = newLabel("AreasFld", content, false);
    AreasFld->setTextFormat(Qt::RichText);
    SentenceFld = newLabel("SentenceFld", content);
    SentenceFld->setStyleSheet("font-weight: bold");
    CopyBtn = newButton("CopyBtn", "&Copy", content);
    SaveBtn = newButton("SaveBtn", "Sa&ve", content);
    SaveFigureBtn = newButton("SaveFigureBtn", "Save &Figure\u2026", content);

    connect(TableFileBtn, &QPushButton::clicked, this, &CompareWnd::TableFileBtn_Action);
    connect(ScoreFileBtn, &QPushButton::clicked, this, &CompareWnd::ScoreFileBtn_Action);
    connect(StatusColumn, &QComboBox::currentIndexChanged, this, &CompareWnd::StatusColumn_Change);
    // Any change to these choices runs compareScores again. The status column goes through
    // StatusColumn_Change first, because that refills the list of abnormal values.
    for (QComboBox* combo : {AbnormalValue, FirstColumn, SecondColumn, DecimalMark})
        connect(combo, &QComboBox::currentIndexChanged, this, &CompareWnd::compareScores);
    for (QCheckBox* box : {HigherIsAbnormal, LeaveOutOther})
        connect(box, &QCheckBox::toggled, this, &CompareWnd::compareScores);
    connect(CopyBtn, &QPushButton::clicked, this, &CompareWnd::CopyBtn_Action);
    connect(SaveBtn, &QPushButton::clicked, this, &CompareWnd::SaveBtn_Action);
    connect(SaveFigureBtn, &QPushButton::clicked, this, &CompareWnd::SaveFigureBtn_Action);

    auto* numbers = new QVBoxLayout;
    numbers->addWidget(AreasFld);
    numbers->addWidget(SentenceFld);
    numbers->addStretch();
    auto* results = new QHBoxLayout;
    results->addWidget(ComparePlot, 1);
    results->addLayout(numbers);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(CopyBtn);
    buttons->addWidget(SaveBtn);
    buttons->addWidget(SaveFigureBtn);
    auto* layout = new QVBoxLayout(content);
    layout->addWidget(TablesMode);
    layout->addWidget(ScoresMode);
    layout->addWidget(Sources);
    auto* progressRow = new QHBoxLayout;
    progressRow->addWidget(Progress, 1);
    progressRow->addWidget(CancelBtn);
    layout->addLayout(progressRow);
    layout->addWidget(NoteFld);
    layout->addLayout(results, 1);
    layout->addLayout(buttons);
    statusBar()->setObjectName("StatusBar");
    // Progress and Cancel start hidden; showReading shows them only while a reading runs.
    showReading(false);
}

// Large enough for the plot to be read, never past the screen's free area.
void CompareWnd::fitScreen() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    // With no screen, 1024 by 768 less 40 by 80 leaves 984 by 688. The minimum size then becomes
    // 560 by 460, and the window size 900 by 680.
    const QSize most = (screen ? screen->availableGeometry().size() : QSize(1024, 768)) -
                       QSize(40, 80); // the frame the window manager adds
    setMinimumSize(std::min(560, most.width()), std::min(460, most.height()));
    resize(std::min(900, most.width()), std::min(680, most.height()));
}

bool CompareWnd::isReading() const {
    return reading_->isReading();
}

void CompareWnd::Mode_Change() {
    // The score file is read again when its mode comes back, so a reading is not left running
    // unseen behind the tables.
    if (!ScoresMode->isChecked()) stopReading();
    Sources->setCurrentIndex(ScoresMode->isChecked() ? 1 : 0);
    // Only the page on show takes room, so the plot gets what the other page would leave empty.
    for (int page = 0; page < Sources->count(); ++page)
        Sources->widget(page)->setSizePolicy(
            page == Sources->currentIndex() ? QSizePolicy::Preferred : QSizePolicy::Ignored,
            page == Sources->currentIndex() ? QSizePolicy::Preferred : QSizePolicy::Ignored);
    if (ScoresMode->isChecked())
        compareScores();
    else
        compareTables();
}

void CompareWnd::Event_AnalysisChanged() {
    // Score mode keeps its own result; a change in the main window concerns only the table on
    // screen.
    if (TablesMode->isChecked()) compareTables();
}

void CompareWnd::withdraw(const QString& note) {
    // With comparison_ reset, Copy, Save and Save Figure return at once as well as being greyed
    // out. A non-empty note stays on show above whatever showComparison adds next.
    comparison_.reset();
    NoteFld->setText(note);
    NoteFld->setVisible(!note.isEmpty());
    ComparePlot->setCurves({});
    AreasFld->clear();
    SentenceFld->clear();
    CopyBtn->setEnabled(false);
    SaveBtn->setEnabled(false);
    SaveFigureBtn->setEnabled(false);
}

void CompareWnd::showComparison(const core::AreaComparison& comparison,
                                const core::TestNames& names, std::vector<core::RocPoint> first,
                                std::vector<core::RocPoint> second) {
    comparison_ = comparison;
    names_ = names;
    // Each curve carries its test's name and area for the plot's key.
    ComparePlot->setCurves({{{std::move(first), text(names[0]), comparison.tests[0].area},
                             {std::move(second), text(names[1]), comparison.tests[1].area}}});
    AreasFld->setText(valuesHtml(core::comparisonSection(comparison, names)));
    SentenceFld->setText(text(core::comparisonSentence(comparison)));
    CopyBtn->setEnabled(true);
    SaveBtn->setEnabled(true);
    SaveFigureBtn->setEnabled(true);
}

// --- The table on screen against a table file ------------------------------------------------

void CompareWnd::TableFileBtn_Action() {
    if (const auto path = App()->services.fileDialog->open(
            this, "Compare With Table", platform::proposedFolder(), kTableFilter))
        openTableFile(*path);
}

void CompareWnd::openTableFile(const QString& path) {
    // Forgets the previous table file first, so that a failed read leaves tableFile_ empty.
    // compareTables then shows tableProblem_ instead of an old result.
    tableFile_.reset();
    tableFileName_ = shownName(path);
    tableProblem_ = readTableFile(path);
    TableFileFld->setText(tableFileName_);
    if (TablesMode->isChecked())
        compareTables();
    else
        TablesMode->setChecked(true); // compares as the mode changes
}

// Reads the table file's side into tableFile_; why not, in words, when it cannot.
QString CompareWnd::readTableFile(const QString& path) {
    std::istringstream none;
    const core::WholeFile whole =
        core::readWholeFile(localPath(path), none, core::kTableFileMaxBytes);
    if (!whole.error.empty())
        return QString("Cannot open \u201c%1\u201d: it %2.")
            .arg(shownName(path), text(whole.error));
    const core::TableFileResult read = core::readTable(whole.bytes);
    if (!read.table) {
        QString note = QString("\u201c%1\u201d is not a table Dalvira can open: %2.")
                           .arg(shownName(path), text(read.error.text()));
        // A file that looks like scores gets directions to the score import and to this window's
        // score mode.
        if (read.looksLikeScores)
            note += " If it holds one case a line, a status and a score, use File > Import Scores "
                    "(Ctrl+I); two tests' scores on the same cases are compared as two score "
                    "columns.";
        return note;
    }
    // The folder is remembered once the bytes parse as a table, even if reportOfTable then rejects
    // that table.
    platform::rememberFolder(QFileInfo(path).absolutePath());
    const core::TableReport table = core::reportOfTable(*read.table);
    if (!table.report)
        return QString("\u201c%1\u201d cannot be compared: %2")
            .arg(shownName(path), text(table.message ? table.message->text : ""));
    // tableFile_ is set only here, for a table that yields a report; the returned note may still
    // be non-empty.
    tableFile_ = table.report;
    // Calculate's note on a usable table (few cut scores) stays beside the comparison.
    return table.message
               ? QString("\u201c%1\u201d: %2").arg(shownName(path), text(table.message->text))
               : QString();
}

void CompareWnd::compareTables() {
    const QString title = titleOnScreen();
    if (App()->nc <= 0) {
        OnScreenFld->setText("no analysis on screen");
        return withdraw("Calculate a table in the main window to compare it with a table file.");
    }
    const core::AnalysisReport onScreen = core::buildReport(*App(), title.toStdString());
    // The second name is the file's shown name, so the key and the proposed save name read "title
    // vs file".
    const core::TestNames names{title.isEmpty() ? std::string("Table on screen")
                                                : title.toStdString(),
                                tableFileName_.toStdString()};
    OnScreenFld->setText(text(names[0]));
    if (!tableFile_)
        return withdraw(tableProblem_.isEmpty()
                            ? "Choose the table file to compare the table on screen with."
                            : tableProblem_);
    // A note that readTableFile gave on a usable table stays in view beside the result, because
    // showComparison does not clear NoteFld.
    withdraw(tableProblem_);
    showComparison(
        core::compareIndependent(core::areaEstimate(onScreen), core::areaEstimate(*tableFile_)),
        names, core::empiricalCurve(onScreen), core::empiricalCurve(*tableFile_));
}

// --- Two score columns of one file ------------------------------------------------------------

void CompareWnd::ScoreFileBtn_Action() {
    if (const auto path = App()->services.fileDialog->open(
            this, "Compare Two Scores", platform::proposedFolder(), kScoreFilter))
        openScoreFile(*path);
}

void CompareWnd::openScoreFile(const QString& path) {
    // The name shows at once, before the survey finishes; stopReading clears it if the survey is
    // cancelled.
    ScoreFileFld->setText(shownName(path));
    surveyScoreFile(path);
    // If score mode is already on, compareScores returns at once while the survey runs, and
    // surveyDone compares later.
    if (ScoresMode->isChecked())
        compareScores();
    else
        ScoresMode->setChecked(true); // compares as the mode changes
}

void CompareWnd::showReading(bool reading) {
    // Resetting the bar to 0 each time keeps a new reading from starting at the last one's value.
    Progress->setValue(0);
    Progress->setVisible(reading);
    CancelBtn->setVisible(reading);
}

// Cancels a reading under way, saying so where it leaves the window without a file.
void CompareWnd::stopReading() {
    if (!reading_->isReading()) return;
    reading_->cancel();
    showReading(false);
    // Cancelling a comparison's reading keeps scorePath_ and sheet_, so the next change of choice
    // reads the cases again.
    if (surveying_.isEmpty()) return; // the comparison is read again at the next choice
    scoreProblem_ = QString("Reading \u201c%1\u201d was cancelled.").arg(shownName(surveying_));
    surveying_.clear();
    ScoreFileFld->clear();
}

void CompareWnd::CancelBtn_Action() {
    // Which kind of reading runs must be known before stopReading clears surveying_. Cancelling a
    // survey sets scoreProblem_ and leaves scorePath_ empty, so compareScores then shows "Reading
    // … was cancelled.". Cancelling a comparison keeps the file and only withdraws the result.
    const bool survey = !surveying_.isEmpty();
    const QString name = shownName(survey ? surveying_ : scorePath_);
    stopReading();
    if (survey)
        compareScores();
    else
        withdraw(QString("Reading \u201c%1\u201d was cancelled. Change a choice to read it again.")
                     .arg(name));
}

// Starts looking the score file over, forgetting the one before; surveyDone takes it up.
void CompareWnd::surveyScoreFile(const QString& path) {
    stopReading();
    surveying_.clear();
    scorePath_.clear();
    scoreProblem_.clear();
    // Everything from the previous file is dropped before the new one is checked, so a failure
    // below leaves no stale columns behind.
    sheet_ = {};
    {
        // Signals are blocked so that clearing the lists calls neither compareScores nor
        // StatusColumn_Change while sheet_ is empty.
        const QSignalBlocker blockStatus(StatusColumn), blockValue(AbnormalValue),
            blockFirst(FirstColumn), blockSecond(SecondColumn), blockMark(DecimalMark),
            blockLeave(LeaveOutOther);
        for (QComboBox* combo : {StatusColumn, AbnormalValue, FirstColumn, SecondColumn})
            combo->clear();
        // A new file's numbers and status values are its own to answer for.
        DecimalMark->setCurrentIndex(-1);
        LeaveOutOther->setChecked(false);
    }
    // With sheet_ empty, this hides both the leave-out row and the decimal row.
    showOpenQuestions();
    // A path that is not a regular file fails here, before any reading starts. surveying_ stays
    // empty, so the compareScores call that follows in openScoreFile shows scoreProblem_.
    if (const std::string why = core::notARegularFile(localPath(path)); !why.empty()) {
        scoreProblem_ =
            QString("Cannot open \u201c%1\u201d: it %2.").arg(shownName(path), text(why));
        return;
    }
    surveying_ = path;
    withdraw({});
    showReading(true);
    // The worker uses only the file and the progress it is given. The last lambda receives the
    // finished sheet.
    reading_->start<core::ScoreSheet>(
        path,
        [](core::ByteSource& file, const core::ReadProgress& progress) {
            core::ScoreFile read = core::surveyScoreFile(file, progress);
            // Only problems that readingError puts into words mark the sheet as failed; any other
            // problem leaves error empty, and the sheet is used.
            if (read.problem) read.sheet.error = readingError(*read.problem);
            return std::move(read.sheet);
        },
        [this, path](core::ScoreSheet sheet) { surveyDone(path, std::move(sheet)); });
}

// Takes the surveyed sheet and fills the column lists, or says why the file cannot be read.
void CompareWnd::surveyDone(const QString& path, core::ScoreSheet sheet) {
    surveying_.clear();
    showReading(false);
    if (!sheet.error.empty()) {
        // scorePath_ stays empty here, so compareScores shows this problem in place of a result.
        scoreProblem_ = aboutFile(path, sheet.error);
        return compareScores();
    }
    platform::rememberFolder(QFileInfo(path).absolutePath());
    scorePath_ = path;
    sheet_ = std::move(sheet);
    {
        const QSignalBlocker blockStatus(StatusColumn), blockFirst(FirstColumn),
            blockSecond(SecondColumn);
        // The columns by name; which two are compared is the user's to say. The status column
        // is taken as the file shows it, when it does.
        for (std::size_t k = 0; k < sheet_.columns.size(); ++k) {
            const QString name = text(sheet_.columns[k].name);
            // k counts from 0, so an unnamed first column is listed as "Column 1".
            const QString item = name.isEmpty() ? QString("Column %1").arg(k + 1) : name;
            for (QComboBox* combo : {StatusColumn, FirstColumn, SecondColumn})
                combo->addItem(item);
        }
        // An empty request asks decideImport only what the file settles on its own. A status of -1
        // leaves no column selected.
        StatusColumn->setCurrentIndex(core::decideImport(sheet_, {}).choice.status);
    }
    // Called directly because StatusColumn's signal was blocked while its index was set.
    StatusColumn_Change();
}

void CompareWnd::StatusColumn_Change() {
    // The values of the new status column, none yet taken as the abnormal one, nor its other
    // values' lines left out.
    {
        const QSignalBlocker block(AbnormalValue), blockLeave(LeaveOutOther);
        LeaveOutOther->setChecked(false);
        AbnormalValue->clear();
        // An index of -1, meaning no status column is chosen, leaves the abnormal list empty.
        if (const int status = StatusColumn->currentIndex(); status >= 0)
            for (const std::string& value : sheet_.columns[static_cast<std::size_t>(status)].values)
                AbnormalValue->addItem(text(value));
    }
    compareScores();
}

// Shows the choices the file leaves open for the columns chosen, and only those: the lines of
// status values beside the two, and the mark of scores that read two ways.
void CompareWnd::showOpenQuestions() {
    const auto column = [this](const QComboBox* combo) -> const core::ColumnSummary* {
        // An index of -1, or one past the sheet's columns, yields null, which counts as no column
        // chosen. After surveyScoreFile empties sheet_, every list reads this way.
        const int k = combo->currentIndex();
        return k < 0 || static_cast<std::size_t>(k) >= sheet_.columns.size()
                   ? nullptr
                   : &sheet_.columns[static_cast<std::size_t>(k)];
    };
    std::int64_t otherLines = 0;
    if (const core::ColumnSummary* status = column(StatusColumn))
        for (const core::StatusValueCount& other : core::valuesBeside(*status))
            otherLines += other.lines;
    LeaveOutOther->setText(scorefile::leaveOutCaption(otherLines));
    scoreForm_->setRowVisible(LeaveOutOther, otherLines > 0);
    bool twoWays = false;
    for (const QComboBox* combo : {FirstColumn, SecondColumn})
        if (const core::ColumnSummary* scores = column(combo))
            twoWays = twoWays || !scores->reading.settled;
    scoreForm_->setRowVisible(DecimalMark, twoWays);
}

// The question for what the file leaves open, naming this window's choices.
QString CompareWnd::askedOf(const core::ImportDecision& decision) const {
    switch (decision.missing) {
    case core::ImportDecision::Missing::OtherStatus: {
        const core::ColumnSummary& column =
            sheet_.columns[static_cast<std::size_t>(decision.choice.status)];
        const auto coding = core::statusValues(column);
        // Without a two-value coding there is nothing to name; the break leads to the decision's
        // own problem sentence at the end.
        if (!coding) break;
        return QString("Besides \u201c%1\u201d and \u201c%2\u201d the status column holds %3. "
                       "Leave those lines out to compare the others, or choose another Status "
                       "column.")
            .arg(text(column.values[static_cast<std::size_t>(coding->first)]),
                 text(column.values[static_cast<std::size_t>(coding->second)]),
                 scorefile::valuesWithLines(decision.otherStatus));
    }
    case core::ImportDecision::Missing::Decimal: {
        const int k = decision.twoWaysColumn;
        // twoWaysColumn indexes sheet_.columns, and columnName names that column for the user.
        return QString("The scores in %1 can be read two ways: %2. Which mark separates their "
                       "decimals? Choose it as Decimal mark.")
            .arg(scorefile::columnName(sheet_.columns[static_cast<std::size_t>(k)], k),
                 scorefile::twoWayCells(decision.twoWays));
    }
    default:
        break;
    }
    // Every other missing choice, and OtherStatus without a coding, is said in the decision's
    // problem text, made into a sentence.
    return sentence(decision.problem);
}

std::optional<core::ImportChoice> CompareWnd::scoreChoice() {
    showOpenQuestions();
    // Nothing else is worth deciding until both test columns are chosen.
    if (FirstColumn->currentIndex() < 0 || SecondColumn->currentIndex() < 0) {
        withdraw("Which two columns hold the scores to compare? Choose them as First test and "
                 "Second test.");
        return std::nullopt;
    }
    const auto given = [](const QComboBox* combo) {
        return combo->currentIndex() < 0 ? std::string()
                                         : std::to_string(combo->currentIndex() + 1);
    };
    core::ImportRequest request;
    request.status = given(StatusColumn);
    request.scores = {given(FirstColumn), given(SecondColumn)};
    request.abnormal = AbnormalValue->currentIndex() < 0
                           ? std::string()
                           : AbnormalValue->currentText().toStdString();
    request.higherIsAbnormal = HigherIsAbnormal->isChecked();
    request.leaveOutOther = LeaveOutOther->isChecked();
    const core::ImportDecision decision = core::decideImport(sheet_, request);
    core::ImportChoice choice = decision.choice;
    // What the file settled is shown where the user would have chosen it.
    if (StatusColumn->currentIndex() < 0 && choice.status >= 0) {
        // StatusColumn_Change runs compareScores again, which comes back through scoreChoice with
        // a status now chosen, so this branch is not taken a second time.
        const QSignalBlocker block(StatusColumn);
        StatusColumn->setCurrentIndex(choice.status);
        StatusColumn_Change();
        return std::nullopt; // StatusColumn_Change has compared already
    }
    if (!choice.abnormal.empty()) {
        const QSignalBlocker block(AbnormalValue);
        // findText returns -1 when no item matches, which leaves no value selected.
        AbnormalValue->setCurrentIndex(AbnormalValue->findText(text(choice.abnormal)));
    }
    // The mark chosen reads only the columns that left it open: one whose numbers settle it
    // keeps its own.
    const auto mark = scorefile::markAt(DecimalMark->currentIndex());
    // The choice goes ahead when the import is decided, or when only the mark is missing and the
    // user has chosen one. The chosen mark then reads each score column that the file left
    // unsettled.
    if (decision.decided() ||
        (decision.missing == core::ImportDecision::Missing::Decimal && mark)) {
        for (std::size_t i = 0; i < choice.scores.size() && mark; ++i) {
            const core::ColumnSummary& scores =
                sheet_.columns[static_cast<std::size_t>(choice.scores[i])];
            if (!scores.reading.settled)
                choice.readings[i] = scorefile::readWithMark(scores, *mark);
        }
        return choice;
    }
    // values is empty when no status column is chosen; the Coding message below reads the first
    // two values with at().
    const auto& values =
        StatusColumn->currentIndex() < 0
            ? std::vector<std::string>{}
            : sheet_.columns[static_cast<std::size_t>(StatusColumn->currentIndex())].values;
    switch (decision.missing) {
    case core::ImportDecision::Missing::Status:
        withdraw("Which column holds each case's status, normal or abnormal? Choose it as Status "
                 "column.");
        break;
    case core::ImportDecision::Missing::Coding:
        withdraw(QString("Which status marks the abnormal cases, \u201c%1\u201d or \u201c%2\u201d? "
                         "Choose it as Abnormal cases.")
                     .arg(text(values.at(0)), text(values.at(1))));
        break;
    default:
        withdraw(askedOf(decision));
    }
    return std::nullopt;
}

void CompareWnd::compareScores() {
    // Returns while a survey runs, because surveyDone calls back in once the columns are filled.
    if (!ScoresMode->isChecked() || !surveying_.isEmpty()) return;
    // A newer choice: the reading under way is of no use any more.
    stopReading();
    // An empty scorePath_ means no survey has succeeded: scoreProblem_ says why, or else the hint
    // is shown.
    if (scorePath_.isEmpty())
        return withdraw(scoreProblem_.isEmpty()
                            ? "Choose a file of scores: one case a line, with its status and "
                              "both tests' scores."
                            : scoreProblem_);
    const auto choice = scoreChoice();
    if (!choice) return;
    // The old result goes before the reading starts, so nothing stale shows while it runs.
    withdraw({});
    showReading(true);
    // The names are taken now, so lists changed during the reading do not rename the result it
    // brings back.
    const core::TestNames names{FirstColumn->currentText().toStdString(),
                                SecondColumn->currentText().toStdString()};
    reading_->start<PairedReading>(
        scorePath_,
        [sheet = sheet_, choice = *choice](core::ByteSource& file,
                                           const core::ReadProgress& progress) {
            core::ScoreFile scores;
            scores.sheet = sheet;
            scores.decision.choice = choice;
            // The cases are read with the choice already decided; the file is not surveyed again.
            core::readScoreFileCases(scores, file, progress);
            const core::ScoreCases& cases = scores.cases;
            PairedReading read;
            read.linesSkipped = cases.linesSkipped;
            read.firstSkipped = cases.firstSkipped;
            if (scores.problem) {
                read.error = readingError(*scores.problem);
                // MostSkipped has no error text, so its message travels in mostSkipped, and
                // comparisonRead shows that instead.
                if (scores.problem->kind == core::ScoreProblem::Kind::MostSkipped)
                    read.mostSkipped = core::mostLinesSkipped(cases);
                return read;
            }
            const bool higher = choice.higherIsAbnormal;
            const auto& a = cases.columns[0];
            const auto& b = cases.columns[1];
            // Both columns use the same direction of scores. With no result, comparison stays
            // empty, which comparisonRead reports as needing both normal and abnormal cases.
            if (const auto paired = core::comparePairedScores({a.normal, a.abnormal, higher},
                                                              {b.normal, b.abnormal, higher})) {
                read.comparison = paired->comparison;
                read.first = core::empiricalCurve(paired->first);
                read.second = core::empiricalCurve(paired->second);
            }
            return read;
        },
        [this, names](PairedReading read) { comparisonRead(names, std::move(read)); });
}

void CompareWnd::comparisonRead(const core::TestNames& names, PairedReading read) {
    showReading(false);
    if (!read.error.empty()) return withdraw(aboutFile(scorePath_, read.error));
    QString skipped;
    // Each skipped line becomes its own line of the note, as "line N: reason".
    for (const auto& line : read.firstSkipped)
        skipped += QString("\nline %1: %2").arg(line.line).arg(text(line.reason));
    if (!read.mostSkipped.empty()) return withdraw(text(read.mostSkipped));
    if (!read.comparison) return withdraw("The areas need both normal and abnormal cases.");
    // With 3 lines skipped, the note reads "3 lines were left out:" followed by those lines. With
    // 1 it reads "1 line was left out:", and with none there is no note.
    withdraw(
        read.linesSkipped == 0
            ? QString()
            : (read.linesSkipped == 1
                   ? QString("1 line was left out:%1").arg(skipped)
                   : QString("%1 lines were left out:%2").arg(read.linesSkipped).arg(skipped)));
    showComparison(*read.comparison, names, std::move(read.first), std::move(read.second));
}

// --- Copy and Save ----------------------------------------------------------------------------

void CompareWnd::CopyBtn_Action() {
    if (!comparison_) return;
    // Tab-separated on the clipboard; Save writes the same values separated by commas.
    App()->services.clipboard->setText(text(core::comparisonDelimited(*comparison_, '\t')));
    statusBar()->showMessage("Copied", kMessageMs);
}

void CompareWnd::SaveBtn_Action() {
    if (!comparison_) return;
    const QString proposed = QDir(platform::proposedFolder())
                                 .filePath(platform::fileNameFromTitle(
                                               text(names_[0] + " vs " + names_[1]), "Comparison") +
                                           ".csv");
    auto path = App()->services.fileDialog->save(this, "Save Comparison", proposed,
                                                 "CSV (*.csv);;All files (*)");
    if (!path) return;
    // A name typed without a suffix gets ".csv", so "results" is saved as "results.csv".
    if (QFileInfo(*path).suffix().isEmpty()) *path += ".csv";
    const QString error = platform::writeFileSafely(
        *path, QByteArray::fromStdString(core::comparisonDelimited(*comparison_, ',')));
    if (!error.isEmpty()) {
        App()->services.messageBox->show(
            this,
            QString("The comparison could not be saved as \u201c%1\u201d: %2.")
                .arg(shownName(*path), error),
            platform::MessageKind::Warning);
        return;
    }
    // The folder is remembered only after a successful write.
    platform::rememberFolder(QFileInfo(*path).absolutePath());
    statusBar()->showMessage(QString("Saved as \u201c%1\u201d").arg(shownName(*path)), kMessageMs);
}

void CompareWnd::SaveFigureBtn_Action() {
    if (!comparison_) return;
    // The plot at the size it is shown, both curves and the key, in any of the figure formats.
    saveFigure(this, ComparePlot->figure(),
               platform::fileNameFromTitle(text(names_[0] + " vs " + names_[1]), "Comparison"),
               "Save Figure", "figure");
}

} // namespace dalvira
