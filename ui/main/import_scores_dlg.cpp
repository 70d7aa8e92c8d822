#include "import_scores_dlg.h"
#include "ui/common/widget_parts.h"

#include "core/stats/table_area.h"
#include "core/text/number_text.h"
#include "ui/common/background_reading.h"
#include "ui/common/score_questions.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSettings>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

namespace dalvira {
namespace {

using scorefile::countText;
using scorefile::scoreText;

QTableWidget* newTable(const QString& name, QWidget* parent) {
    auto* table = new QTableWidget(parent);
    table->setObjectName(name);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    // One stop for Tab: the keys move on to the next control, not from cell to cell.
    table->setTabKeyNavigation(false);
    table->verticalHeader()->hide();
    table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() + 6);
    table->horizontalHeader()->setStretchLastSection(true);
    return table;
}

QComboBox* newCombo(const QString& name, QWidget* parent) {
    auto* combo = new QComboBox(parent);
    combo->setObjectName(name);
    combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    return combo;
}

QLabel* newNote(const QString& name, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setWordWrap(true);
    return label;
}

void setCell(QTableWidget* table, int row, int column, const QString& text) {
    auto* item = new QTableWidgetItem(text);
    if (column > 0) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    table->setItem(row, column, item);
}

} // namespace

struct ImportScoresDlg::Reading {
    core::ScoreFile file;
    std::string error; // the reading failed in a way the file's reading does not tell
    // The ungrouped area of the cases read, higher scores abnormal: a million cases take a
    // sort, done here rather than at every choice on the window's thread.
    std::optional<double> area;
};

ImportScoresDlg::ImportScoresDlg(const QString& path, QWidget* parent)
    : QDialog(parent), path_(path) {
    setObjectName("ImportScoresDlg");
    setWindowTitle(tr("Import Scores"));
    reading_ = new BackgroundReading(this);
    buildControls();
    connect(reading_, &BackgroundReading::progressChanged, Progress, &QProgressBar::setValue);
    connect(StatusColumn, &QComboBox::currentIndexChanged, this, &ImportScoresDlg::Choice_Change);
    connect(ScoreColumn, &QComboBox::currentIndexChanged, this, &ImportScoresDlg::Choice_Change);
    connect(AbnormalValue, &QComboBox::currentIndexChanged, this, &ImportScoresDlg::Choice_Change);
    connect(DecimalMark, &QComboBox::currentIndexChanged, this, &ImportScoresDlg::Choice_Change);
    connect(LeaveOutOther, &QCheckBox::toggled, this, &ImportScoresDlg::Choice_Change);
    connect(HigherIsAbnormal, &QCheckBox::toggled, this, &ImportScoresDlg::regroup);
    connect(CategoryCount, &QSpinBox::valueChanged, this, &ImportScoresDlg::regroup);
    connect(Buttons, &QDialogButtonBox::accepted, this, [this] {
        rememberChoice();
        accept();
    });
    connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    startReading(true);
}

// A reading under way stops at its next piece of the file, its result dropped unseen.
ImportScoresDlg::~ImportScoresDlg() {
    reading_->cancel();
}

void ImportScoresDlg::buildControls() {
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    Source = new QLabel(tr("Cases in \u201c%1\u201d:").arg(QFileInfo(path_).fileName()), content);
    Source->setObjectName("Source");
    layout->addWidget(Source);
    Progress = new QProgressBar(content);
    Progress->setObjectName("Progress");
    Progress->setRange(0, 1000);
    Progress->setFormat(tr("Reading\u2026 %p%"));
    layout->addWidget(Progress);
    Preview = newTable("Preview", content);
    Preview->setFixedHeight(Preview->verticalHeader()->defaultSectionSize() * 5 +
                            Preview->horizontalHeader()->sizeHint().height() + 4);
    layout->addWidget(Preview);
    PreviewNote = newNote("PreviewNote", content);
    PreviewNote->hide();
    layout->addWidget(PreviewNote);

    auto* form = new QFormLayout;
    StatusColumn = newCombo("StatusColumn", content);
    StatusColumn->setPlaceholderText(tr("Choose the column"));
    AbnormalValue = newCombo("AbnormalValue", content);
    AbnormalValue->setPlaceholderText(tr("Choose the status"));
    NormalValue = new QLabel(content);
    NormalValue->setObjectName("NormalValue");
    LeaveOutOther = new QCheckBox(tr("&Leave out the lines with other status values"), content);
    LeaveOutOther->setObjectName("LeaveOutOther");
    ScoreColumn = newCombo("ScoreColumn", content);
    ScoreColumn->setPlaceholderText(tr("Choose the column"));
    DecimalMark = newCombo("DecimalMark", content);
    DecimalMark->setPlaceholderText(tr("Choose the mark"));
    DecimalMark->addItems(scorefile::markNames());
    HigherIsAbnormal = new QCheckBox(tr("&Higher scores are more abnormal"), content);
    HigherIsAbnormal->setObjectName("HigherIsAbnormal");
    HigherIsAbnormal->setChecked(true);
    CategoryCount = new QSpinBox(content);
    CategoryCount->setObjectName("CategoryCount");
    CategoryCount->setRange(core::kFewestGroups, core::kMostCategories);
    CategoryCount->setValue(core::kMostCategories);
    CategoryNote = new QLabel(content);
    CategoryNote->setObjectName("CategoryNote");
    auto* count = new QHBoxLayout;
    count->addWidget(CategoryCount);
    count->addWidget(CategoryNote, 1);
    form->addRow(tr("&Status column:"), StatusColumn);
    form->addRow(tr("&Abnormal cases:"), AbnormalValue);
    form->addRow(tr("Normal cases:"), NormalValue);
    form->addRow(QString(), LeaveOutOther);
    form->addRow(tr("S&core column:"), ScoreColumn);
    form->addRow(tr("&Decimal mark:"), DecimalMark);
    form->addRow(QString(), HigherIsAbnormal);
    // Shown only when the file asks them.
    form->setRowVisible(LeaveOutOther, false);
    form->setRowVisible(DecimalMark, false);
    // The spin box sits in a row of its own, so its label is given it by hand.
    auto* countLabel = new QLabel(tr("Ca&tegories:"), content);
    countLabel->setBuddy(CategoryCount);
    form->addRow(countLabel, count);
    layout->addLayout(form);
    Question = newNote("Question", content);
    Question->setStyleSheet("color: #a00000; font-weight: bold");
    layout->addWidget(Question);
    Remembered = newNote("Remembered", content);
    Remembered->setStyleSheet("color: #00508c");
    Remembered->hide();
    layout->addWidget(Remembered);

    Categories = newTable("Categories", content);
    Categories->setColumnCount(4);
    Categories->setHorizontalHeaderLabels(
        {tr("Category"), tr("Scores"), tr("Normal"), tr("Abnormal")});
    // Room for all ten categories without scrolling.
    Categories->setFixedHeight(Categories->verticalHeader()->defaultSectionSize() * 10 +
                               Categories->horizontalHeader()->sizeHint().height() + 4);
    Categories->horizontalHeader()->setStretchLastSection(false);
    Categories->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    Categories->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    layout->addWidget(Categories);

    Areas = newNote("Areas", content);
    layout->addWidget(Areas);
    Unreadable = newNote("Unreadable", content);
    layout->addWidget(Unreadable);
    UnreadableLines = new QPlainTextEdit(content);
    UnreadableLines->setObjectName("UnreadableLines");
    UnreadableLines->setReadOnly(true);
    UnreadableLines->setTabChangesFocus(true);
    UnreadableLines->setMaximumHeight(UnreadableLines->fontMetrics().lineSpacing() * 3 + 12);
    layout->addWidget(UnreadableLines);
    TooFull = newNote("TooFull", content);
    layout->addWidget(TooFull);
    layout->addStretch(1); // room to spare goes below, not between the parts

    // Everything but the buttons scrolls, so the buttons stay on a small or scaled screen.
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName("Scroll");
    scroll->setWidget(content);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFocusPolicy(Qt::NoFocus);
    Buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    Buttons->setObjectName("Buttons");
    Buttons->button(QDialogButtonBox::Ok)->setText(tr("&Accept"));
    auto* outer = new QVBoxLayout(this);
    outer->addWidget(scroll, 1);
    outer->addWidget(Buttons);
    for (QWidget* w : {static_cast<QWidget*>(StatusColumn), static_cast<QWidget*>(AbnormalValue),
                       static_cast<QWidget*>(ScoreColumn), static_cast<QWidget*>(HigherIsAbnormal),
                       static_cast<QWidget*>(CategoryCount)})
        w->setEnabled(false);
    fitScreen();
}

// As large as the content wants, but never past the screen's free area.
void ImportScoresDlg::fitScreen() {
    const QScreen* screen =
        parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    auto* scroll = findChild<QScrollArea*>("Scroll");
    const QSize wanted =
        scroll->widget()->sizeHint() + QSize(40, Buttons->sizeHint().height() + 40);
    // Room for the window frame the window manager adds.
    const QSize most = available.size() - QSize(40, 80);
    setMinimumSize(std::min(400, most.width()), std::min(300, most.height()));
    resize(std::min(std::max(560, wanted.width()), most.width()),
           std::min(wanted.height(), most.height()));
}

// Reads in the background, a newer reading taking the place of one under way: the survey of
// the file, or its cases with the columns chosen.
void ImportScoresDlg::startReading(bool survey) {
    ready_ = false;
    Buttons->button(QDialogButtonBox::Ok)->setEnabled(false);
    Progress->setValue(0);
    Progress->show();
    readingChoice_ = choice_;
    if (!survey) keepEarlier();
    using Read = BackgroundReading::Read<Reading>;
    const Read read =
        survey ? Read([](core::ByteSource& file, const core::ReadProgress& progress) {
            return Reading{core::surveyScoreFile(file, progress), {}, {}};
        })
               : Read([sheet = sheet_, choice = choice_](core::ByteSource& file,
                                                         const core::ReadProgress& progress) {
                     Reading cases;
                     cases.file.sheet = sheet;
                     cases.file.decision.choice = choice;
                     core::readScoreFileCases(cases.file, file, progress);
                     if (!cases.file.cases.columns.empty()) {
                         const auto& scores = cases.file.cases.columns.front();
                         cases.area = core::mannWhitneyArea(scores.normal, scores.abnormal);
                     }
                     return cases;
                 });
    reading_->start<Reading>(
        path_, read, [this, survey](Reading done) { readingDone(survey, std::move(done)); });
}

void ImportScoresDlg::readingDone(bool survey, Reading read) {
    Progress->hide();
    ready_ = true;
    // Why the reading gave nothing to go on, as said after the file's name. Most lines left
    // unread is no stop here: the dialog lists the lines it leaves out.
    std::string error = read.error;
    if (error.empty() && read.file.problem) switch (read.file.problem->kind) {
        case core::ScoreProblem::Kind::Unreadable:
        case core::ScoreProblem::Kind::Changed:
            error = read.file.problem->text;
            break;
        case core::ScoreProblem::Kind::OutOfMemory:
            error = "there is not enough memory to read it";
            break;
        default:
            break;
        }
    if (survey) {
        sheet_ = std::move(read.file.sheet);
    } else {
        cases_ = std::move(read.file.cases);
        casesChoice_ = readingChoice_;
        higherArea_ = read.area;
    }
    if (!error.empty()) {
        // Nothing read stands: a file that changed since it was looked over is not imported.
        Question->setText(tr("\u201c%1\u201d %2.").arg(QFileInfo(path_).fileName(), text(error)));
        Question->show();
        cases_ = {};
        higherArea_.reset();
        earlier_ = {};
        categories_ = {};
        showCategories();
        Areas->clear();
        Unreadable->clear();
        UnreadableLines->hide();
        return;
    }
    if (!survey) {
        regroup();
        return;
    }
    showSheet();
    showChoice(decisionWithRemembered());
}

void ImportScoresDlg::showSheet() {
    const int columns = static_cast<int>(sheet_.columns.size());
    // A table of thousands of columns would hold the window up for minutes: the preview shows
    // the first few hundred, and every column can still be chosen.
    const int shown = std::min(columns, static_cast<int>(core::kPreviewColumns));
    Preview->setColumnCount(shown);
    PreviewNote->setText(
        tr("The preview shows the first %1 of %2 columns.").arg(shown).arg(countText(columns)));
    PreviewNote->setVisible(shown < columns);
    // Sized to fit every name, a list of thousands is measured anew at every choice.
    if (shown < columns)
        for (QComboBox* combo : {StatusColumn, ScoreColumn}) {
            combo->setMinimumContentsLength(24);
            combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        }
    Preview->setRowCount(static_cast<int>(sheet_.preview.size()));
    QStringList names;
    const QSignalBlocker blockStatus(StatusColumn), blockScore(ScoreColumn);
    for (int k = 0; k < columns; ++k) {
        const QString name = text(sheet_.columns[static_cast<std::size_t>(k)].name);
        const QString number = tr("Column %1").arg(k + 1);
        if (k < shown) names << (name.isEmpty() ? number : name);
        const QString item = name.isEmpty() ? number : QString("%1 (%2)").arg(name, number);
        StatusColumn->addItem(item);
        ScoreColumn->addItem(item);
    }
    Preview->setHorizontalHeaderLabels(names);
    for (int row = 0; row < Preview->rowCount(); ++row) {
        const auto& cells = sheet_.preview[static_cast<std::size_t>(row)].cells;
        for (int column = 0; column < std::min(static_cast<int>(cells.size()), shown); ++column)
            Preview->setItem(row, column,
                             new QTableWidgetItem(text(cells[static_cast<std::size_t>(column)])));
    }
    Preview->resizeColumnsToContents();
    for (QWidget* w : {static_cast<QWidget*>(StatusColumn), static_cast<QWidget*>(AbnormalValue),
                       static_cast<QWidget*>(ScoreColumn), static_cast<QWidget*>(HigherIsAbnormal)})
        w->setEnabled(true);
}

void ImportScoresDlg::showChoice(const core::ImportDecision& decision) {
    choice_ = decision.choice;
    decided_ = decision.choice;
    {
        const QSignalBlocker blockStatus(StatusColumn), blockScore(ScoreColumn),
            blockAbnormal(AbnormalValue), blockHigher(HigherIsAbnormal);
        StatusColumn->setCurrentIndex(choice_.status);
        ScoreColumn->setCurrentIndex(choice_.scores.empty() ? -1 : choice_.scores.front());
        HigherIsAbnormal->setChecked(choice_.higherIsAbnormal);
    }
    Choice_Change();
}

void ImportScoresDlg::Choice_Change() {
    const int status = StatusColumn->currentIndex();
    const bool statusChanged = status != choice_.status || AbnormalValue->count() == 0;
    const std::vector<int> scores = ScoreColumn->currentIndex() < 0
                                        ? std::vector<int>{}
                                        : std::vector<int>{ScoreColumn->currentIndex()};
    if (scores != choice_.scores) { // another column's numbers: its own mark
        const QSignalBlocker block(DecimalMark);
        DecimalMark->setCurrentIndex(-1);
    }
    choice_.status = status;
    choice_.scores = scores;
    const core::ColumnSummary* column =
        status >= 0 ? &sheet_.columns[static_cast<std::size_t>(status)] : nullptr;
    const auto coding = column ? core::statusValues(*column) : std::nullopt;
    // The two values of the column's coding; all it holds when it has none.
    std::vector<std::string> values = column ? column->values : std::vector<std::string>{};
    if (coding)
        values = {column->values[static_cast<std::size_t>(coding->first)],
                  column->values[static_cast<std::size_t>(coding->second)]};
    if (statusChanged) {
        // The two values of the new column, the abnormal one chosen when the coding is known.
        const QSignalBlocker block(AbnormalValue), blockLeave(LeaveOutOther);
        LeaveOutOther->setChecked(false);
        AbnormalValue->clear();
        for (const std::string& value : values)
            AbnormalValue->addItem(text(value));
        const auto known =
            values.size() == 2 ? core::knownCoding(values[0], values[1]) : std::nullopt;
        const std::string wanted =
            values.size() == 2 && (choice_.abnormal == values[0] || choice_.abnormal == values[1])
                ? choice_.abnormal
            : known ? known->first
                    : std::string();
        AbnormalValue->setCurrentIndex(AbnormalValue->findText(text(wanted)));
    }
    choice_.abnormal = AbnormalValue->currentIndex() < 0
                           ? std::string()
                           : AbnormalValue->currentText().toStdString();
    choice_.normal.clear();
    if (values.size() == 2 && !choice_.abnormal.empty())
        choice_.normal = values[0] == choice_.abnormal ? values[1] : values[0];
    NormalValue->setText(text(choice_.normal));
    showRemembered();

    // Values beside the two: named, and their lines left out only when the user says so.
    std::int64_t otherLines = 0;
    if (column)
        for (const core::StatusValueCount& other : core::valuesBeside(*column))
            otherLines += other.lines;
    LeaveOutOther->setText(scorefile::leaveOutCaption(otherLines));
    showFormRow(LeaveOutOther, otherLines > 0);
    choice_.leaveOutOther = otherLines > 0 && LeaveOutOther->isChecked();
    // Scores that read two ways are read with the mark the user chooses.
    choice_.readings.clear();
    bool twoWays = false;
    for (const int k : choice_.scores) {
        const core::ColumnSummary& score = sheet_.columns[static_cast<std::size_t>(k)];
        const auto mark = scorefile::markAt(DecimalMark->currentIndex());
        twoWays = twoWays || !score.reading.settled;
        choice_.readings.push_back(
            score.reading.settled || !mark ? score.reading : scorefile::readWithMark(score, *mark));
    }
    showFormRow(DecimalMark, twoWays);

    // What is still open is the core's to say, from the choices on show: nothing left unchosen
    // is filled in behind the lists.
    core::ImportRequest request;
    request.guess = false;
    if (status >= 0) request.status = core::ColumnGiven::at(status);
    for (const int k : choice_.scores)
        request.scores.push_back(core::ColumnGiven::at(k));
    request.abnormal = choice_.abnormal;
    request.higherIsAbnormal = HigherIsAbnormal->isChecked();
    if (twoWays) request.decimal = scorefile::markAt(DecimalMark->currentIndex());
    request.leaveOutOther = LeaveOutOther->isChecked();
    const QString question = questionFor(core::decideImport(sheet_, request));
    Question->setText(question);
    Question->setVisible(!question.isEmpty());
    if (!question.isEmpty()) {
        keepEarlier();
        categories_ = {};
        Buttons->button(QDialogButtonBox::Ok)->setEnabled(false);
        showCategories();
        Areas->clear();
        Unreadable->clear();
        UnreadableLines->hide();
        TooFull->hide();
        return;
    }
    // Each choice is said to be the user's when it differs from what the file decided.
    const auto how = [](bool same, const std::string& decided) {
        return same ? decided : std::string("chosen");
    };
    choice_.statusHow = how(choice_.status == decided_.status, decided_.statusHow);
    choice_.scoreHow = how(choice_.scores == decided_.scores, decided_.scoreHow);
    choice_.codingHow = how(choice_.abnormal == decided_.abnormal, decided_.codingHow);
    if (reuseCases())
        regroup();
    else
        startReading(false);
}

bool ImportScoresDlg::reuseCases() {
    const auto marks = [](const core::ImportChoice& choice) {
        std::vector<core::DecimalMark> marks;
        for (const core::ColumnNumbers& reading : choice.readings)
            marks.push_back(reading.mark);
        return marks;
    };
    // Whether cases read with `read` serve the choice on show, and with the groups swapped.
    const auto serves = [&](const core::ImportChoice& read, bool& swapped) {
        if (read.status != choice_.status || read.scores != choice_.scores ||
            read.leaveOutOther != choice_.leaveOutOther || marks(read) != marks(choice_))
            return false;
        swapped = read.abnormal == choice_.normal && read.normal == choice_.abnormal;
        return swapped || (read.abnormal == choice_.abnormal && read.normal == choice_.normal);
    };
    if (!ready_) return false;
    bool swapped = false;
    if (cases_.columns.empty() || !serves(casesChoice_, swapped)) {
        // The column read before the last one, chosen again.
        if (earlier_.cases.columns.empty() || !serves(earlier_.choice, swapped)) return false;
        std::swap(cases_, earlier_.cases);
        std::swap(casesChoice_, earlier_.choice);
        std::swap(higherArea_, earlier_.higherArea);
    }
    // Every line of the one value is read alike as of the other: only the groups change.
    if (swapped) {
        for (core::ScoreCases::Scores& column : cases_.columns)
            std::swap(column.normal, column.abnormal);
        // The pairs the one group wins are the ones the other loses, ties counting half.
        if (higherArea_) higherArea_ = 1 - *higherArea_;
    }
    casesChoice_ = choice_;
    return true;
}

// The cases read last make way for others, and are kept in case their choice comes back.
void ImportScoresDlg::keepEarlier() {
    if (cases_.columns.empty()) return;
    earlier_ = {std::move(cases_), casesChoice_, higherArea_};
    cases_ = {};
    higherArea_.reset();
}

// The question the dialog asks, or what it says it cannot take, for what the core found open
// in the choices on show; nothing when all is decided.
QString ImportScoresDlg::questionFor(const core::ImportDecision& decision) const {
    using Missing = core::ImportDecision::Missing;
    using Refusal = core::ImportDecision::Refusal;
    const auto named = scorefile::valuesWithLines;
    if (decision.refused) {
        switch (decision.refusal) {
        case Refusal::StatusTooFew:
            return tr("The status column holds fewer than two values; a status is one of two.");
        case Refusal::StatusTooMany: {
            const core::ColumnSummary& column =
                sheet_.columns[static_cast<std::size_t>(decision.choice.status)];
            const QString all = named(core::valueCounts(column));
            return (column.moreValues ? tr("The status column holds more than %1 values: %2, "
                                           "\u2026")
                                            .arg(column.values.size())
                                            .arg(all)
                                      : tr("The status column holds %1 values: %2.")
                                            .arg(column.values.size())
                                            .arg(all)) +
                   " " + tr("A status is one of two. Choose another column.");
        }
        case Refusal::SameColumn:
            return tr("The status and the score cannot be the same column.");
        default: {
            // The lists offer nothing else that could be refused; said as the core says it.
            QString problem = text(decision.problem);
            if (!problem.isEmpty()) problem[0] = problem[0].toUpper();
            return problem + ".";
        }
        }
    }
    switch (decision.missing) {
    case Missing::Nothing:
        return {};
    case Missing::Status:
        return tr("Which column holds each case's status? Choose it above.");
    case Missing::Score:
        return tr("Which column holds the scores? Choose it above.");
    case Missing::Coding:
        return tr("Which status marks the abnormal cases, \u201c%1\u201d or \u201c%2\u201d? "
                  "Choose it above.")
            .arg(text(decision.coding[0]), text(decision.coding[1]));
    case Missing::OtherStatus:
        return tr("Besides \u201c%1\u201d and \u201c%2\u201d the status column holds %3. Leave "
                  "those lines out to import the others, or choose another column.")
            .arg(text(decision.coding[0]), text(decision.coding[1]), named(decision.otherStatus));
    case Missing::Decimal: {
        // The score column's numbers that read two ways, as the file writes them.
        const int k = decision.twoWaysColumn;
        return tr("The scores in %1 can be read two ways: %2. Which mark separates their "
                  "decimals? Choose it above.")
            .arg(scorefile::columnName(sheet_.columns[static_cast<std::size_t>(k)], k),
                 scorefile::twoWayCells(decision.twoWays));
    }
    }
    return {};
}

void ImportScoresDlg::showFormRow(QWidget* field, bool shown) {
    findChild<QFormLayout*>()->setRowVisible(field, shown);
}

void ImportScoresDlg::regroup() {
    choice_.higherIsAbnormal = HigherIsAbnormal->isChecked();
    choice_.directionHow =
        choice_.higherIsAbnormal == decided_.higherIsAbnormal ? decided_.directionHow : "chosen";
    showRemembered();
    if (!ready_ || cases_.columns.empty()) return;
    const auto& cases = cases_.columns.front();
    // More cases of a group than ten fields hold cannot be grouped however they are cut: say
    // so at once rather than cut them.
    if (!core::mayFitTable(cases.normal, cases.abnormal)) {
        categories_ = {};
        showCategories();
        showAreas();
        showUnreadable();
        TooFull->setText(tr("There are more than %1 cases of one group, more than the ten count "
                            "fields can take.")
                             .arg(countText(core::kMostCasesOfAGroup)) +
                         aloneText());
        TooFull->show();
        acceptScoresAlone();
        return;
    }
    // Whenever the scores come to need grouping, start from the most categories that all
    // hold cases; after that the count is the user's.
    const int distinct = core::distinctScores(cases.normal, cases.abnormal);
    const bool grouped = distinct > core::kMostCategories;
    if (grouped && !grouped_) {
        const QSignalBlocker block(CategoryCount);
        CategoryCount->setValue(core::defaultGroupCount(cases.normal, cases.abnormal));
    }
    grouped_ = grouped;
    CategoryCount->setEnabled(grouped);
    CategoryNote->setText(grouped ? tr("from %1 distinct scores").arg(distinct)
                                  : tr("one per score value (%1 distinct scores)").arg(distinct));

    categories_ = core::scoreTable(cases.normal, cases.abnormal, choice_.higherIsAbnormal,
                                   CategoryCount->value(), {})
                      .grouped;
    showCategories();
    showAreas();
    showUnreadable();
    if (showTooFull() || !moreCategoriesHelp())
        acceptScoresAlone();
    else
        Buttons->button(QDialogButtonBox::Ok)->setEnabled(false);
}

// Accept takes the table when it fits the count fields, and otherwise the scores alone, when
// they make an analysis.
void ImportScoresDlg::acceptScoresAlone() {
    const auto& cases = cases_.columns.front();
    QPushButton* ok = Buttons->button(QDialogButtonBox::Ok);
    ok->setText(cases_.linesSkipped == 0 ? tr("&Accept") : tr("&Accept Without Them"));
    ok->setEnabled(fitsTable() || (!cases.normal.empty() && !cases.abnormal.empty()));
}

bool ImportScoresDlg::fitsTable() const {
    return categories_.categories() > 0 && core::overfullCategories(categories_).empty();
}

bool ImportScoresDlg::moreCategoriesHelp() const {
    return grouped_ && CategoryCount->value() < core::kMostCategories;
}

// What Accept does with scores the table cannot hold; nothing to say when they make no
// analysis.
QString ImportScoresDlg::aloneText() const {
    const auto& cases = cases_.columns.front();
    if (cases.normal.empty() || cases.abnormal.empty()) return {};
    return " " + tr("Accept analyses the scores as they are, without a table: Details and "
                    "Graph show them.");
}

void ImportScoresDlg::showCategories() {
    Categories->setRowCount(static_cast<int>(categories_.categories()));
    for (std::size_t k = 0; k < categories_.categories(); ++k) {
        const double lowest = categories_.from[k], highest = categories_.to[k];
        const QString range = lowest == highest
                                  ? scoreText(lowest)
                                  : tr("%1 to %2").arg(scoreText(lowest), scoreText(highest));
        const int row = static_cast<int>(k);
        setCell(Categories, row, 0, QString::number(row + 1));
        setCell(Categories, row, 1, range);
        setCell(Categories, row, 2, countText(categories_.normal[k]));
        setCell(Categories, row, 3, countText(categories_.abnormal[k]));
    }
}

void ImportScoresDlg::showAreas() {
    // Either way round, the pairs one direction ranks right are the ones the other ranks wrong.
    const auto raw = higherArea_
                         ? std::optional(choice_.higherIsAbnormal ? *higherArea_ : 1 - *higherArea_)
                         : std::nullopt;
    const auto grouped = core::trapezoidalArea(categories_);
    const auto areaText = [](const std::optional<double>& area) {
        return area ? text(core::formatPicture(*area, ".####")) : QStringLiteral("\u2013");
    };
    Areas->setText(tr("Area of the ungrouped scores: %1     Area of the grouped table: %2")
                       .arg(areaText(raw), areaText(grouped)));
    if (!raw)
        Areas->setText(Areas->text() + "\n" + tr("An area needs both normal and abnormal cases."));
}

void ImportScoresDlg::showUnreadable() {
    const std::int64_t read = cases_.casesRead();
    if (cases_.linesSkipped == 0) {
        Unreadable->setText(tr("All %1 cases read.").arg(countText(read)));
        UnreadableLines->hide();
        return;
    }
    QStringList reasons;
    for (const auto& reason : cases_.byReason)
        reasons << tr("%1 %2").arg(countText(reason.lines), text(reason.reason));
    Unreadable->setText(
        (cases_.linesSkipped == 1 ? tr("%1 cases read. %2 line is left out (%3)%4:")
                                  : tr("%1 cases read. %2 lines are left out (%3)%4:"))
            .arg(countText(read), countText(cases_.linesSkipped), reasons.join(", "),
                 cases_.linesSkipped > static_cast<std::int64_t>(cases_.firstSkipped.size())
                     ? tr(", the first of them")
                     : QString()));
    QStringList lines;
    for (const auto& skipped : cases_.firstSkipped)
        lines << tr("line %1: %2").arg(skipped.line).arg(text(skipped.reason));
    UnreadableLines->setPlainText(lines.join("\n"));
    UnreadableLines->show();
}

bool ImportScoresDlg::showTooFull() {
    const std::vector<int> overfull = core::overfullCategories(categories_);
    if (overfull.empty()) {
        TooFull->hide();
        return true;
    }
    QStringList numbers;
    for (int category : overfull)
        numbers << QString::number(category);
    QString message = (overfull.size() == 1 ? tr("Category %1 holds") : tr("Categories %1 hold"))
                          .arg(numbers.join(", ")) +
                      tr(" more than %1 cases of one group, more than a count field can take.")
                          .arg(QLocale(QLocale::English).toString(core::kMostCasesPerField));
    if (moreCategoriesHelp())
        message += " " + tr("Choose more categories.");
    else
        message += " " + tr("This table cannot hold these cases.") + aloneText();
    TooFull->setText(message);
    TooFull->show();
    return false;
}

std::vector<core::SourceField> ImportScoresDlg::source() const {
    return core::sourceFields(QFileInfo(path_).fileName().toStdString(), sheet_, choice_, cases_);
}

std::optional<core::ScoreAnalysis> ImportScoresDlg::ungrouped() const {
    if (cases_.columns.empty()) return std::nullopt;
    const auto& scores = cases_.columns.front();
    return core::analyseScores(scores.normal, scores.abnormal, choice_.higherIsAbnormal);
}

// Files from the same source share a header: their choices are remembered by it.
QString ImportScoresDlg::headerKey() const {
    QByteArray header;
    for (const core::ColumnSummary& column : sheet_.columns)
        header += QByteArray::fromStdString(column.name).toLower() + '\x1f';
    return "import/" + QCryptographicHash::hash(header, QCryptographicHash::Sha1).toHex().left(16);
}

namespace {

constexpr const char* kRemembered = "remembered";

QStringList lowerNames(const core::ScoreSheet& sheet) {
    QStringList names;
    for (const core::ColumnSummary& column : sheet.columns)
        names << text(column.name).toLower();
    return names;
}

// A status column's values in an order of their own, so that files listing them the other way
// round compare equal.
QStringList sortedValues(const core::ColumnSummary& column) {
    QStringList values;
    for (const std::string& value : column.values)
        values << text(value);
    values.sort();
    return values;
}

} // namespace

// Remembered by header, with what makes them apply: the columns and the status values.
void ImportScoresDlg::rememberChoice() const {
    if (!sheet_.hasHeader || choice_.status < 0 || choice_.scores.empty()) return;
    const core::ColumnSummary& status = sheet_.columns[static_cast<std::size_t>(choice_.status)];
    QSettings settings;
    settings.beginGroup(headerKey());
    settings.setValue("columns", lowerNames(sheet_));
    settings.setValue("status", text(status.name));
    settings.setValue("statusValues", sortedValues(status));
    settings.setValue("score",
                      text(sheet_.columns[static_cast<std::size_t>(choice_.scores.front())].name));
    settings.setValue("abnormal", text(choice_.abnormal));
    settings.setValue("higherIsAbnormal", choice_.higherIsAbnormal);
}

// The choices made for an earlier file, when this one has the same columns and its status
// column the same two values; nothing otherwise, since they could turn its analysis over.
std::optional<core::ImportRequest> ImportScoresDlg::rememberedChoice() const {
    if (!sheet_.hasHeader) return std::nullopt;
    QSettings settings;
    settings.beginGroup(headerKey());
    if (!settings.contains("status") ||
        settings.value("columns").toStringList() != lowerNames(sheet_))
        return std::nullopt;
    const QStringList names = lowerNames(sheet_);
    const qsizetype status = names.indexOf(settings.value("status").toString().toLower());
    if (status < 0 || sortedValues(sheet_.columns[static_cast<std::size_t>(status)]) !=
                          settings.value("statusValues").toStringList())
        return std::nullopt;
    core::ImportRequest request;
    // By index: the names were matched here already, and a name is no number to the core.
    const qsizetype score = names.indexOf(settings.value("score").toString().toLower());
    if (score < 0) return std::nullopt;
    request.status = core::ColumnGiven::at(static_cast<int>(status));
    request.scores = {core::ColumnGiven::at(static_cast<int>(score))};
    request.abnormal = settings.value("abnormal").toString().toStdString();
    request.higherIsAbnormal = settings.value("higherIsAbnormal", true).toBool();
    return request;
}

// What the file decides, with the remembered choices put forward in place of its own reading:
// each one that differs from what the file alone gives is called "remembered", in the dialog
// and in the report, so that it is never passed off as read from this file.
core::ImportDecision ImportScoresDlg::decisionWithRemembered() const {
    core::ImportDecision own = core::decideImport(sheet_, {});
    const std::optional<core::ImportRequest> request = rememberedChoice();
    if (!request) return own;
    core::ImportDecision remembered = core::decideImport(sheet_, *request);
    if (!remembered.decided()) return own;
    core::ImportChoice& c = remembered.choice;
    const core::ImportChoice& o = own.choice;
    const auto how = [](bool same, const std::string& ownHow) {
        return same && !ownHow.empty() ? ownHow : std::string(kRemembered);
    };
    c.statusHow = how(c.status == o.status, o.statusHow);
    c.scoreHow = how(c.scores == o.scores, o.scoreHow);
    c.codingHow = how(c.abnormal == o.abnormal, o.codingHow);
    c.directionHow = how(c.higherIsAbnormal == o.higherIsAbnormal, o.directionHow);
    return remembered;
}

// Says which of the choices on show were remembered rather than read from this file; a choice
// the user has changed since is the user's own.
void ImportScoresDlg::showRemembered() {
    QStringList items;
    const auto columnName = [this](int k) {
        return text(sheet_.columns[static_cast<std::size_t>(k)].shownName(k));
    };
    if (decided_.statusHow == kRemembered && StatusColumn->currentIndex() == decided_.status)
        items << tr("the status column is %1").arg(columnName(decided_.status));
    if (decided_.scoreHow == kRemembered && !decided_.scores.empty() &&
        ScoreColumn->currentIndex() == decided_.scores.front())
        items << tr("the score column is %1").arg(columnName(decided_.scores.front()));
    if (decided_.codingHow == kRemembered &&
        AbnormalValue->currentText() == text(decided_.abnormal))
        items << tr("\u201c%1\u201d marks the abnormal cases").arg(text(decided_.abnormal));
    if (decided_.directionHow == kRemembered &&
        HigherIsAbnormal->isChecked() == decided_.higherIsAbnormal)
        items << (decided_.higherIsAbnormal ? tr("higher scores are more abnormal")
                                            : tr("higher scores are more normal"));
    Remembered->setText(
        items.isEmpty()
            ? QString()
            : tr("Remembered from an earlier import of a file with these columns, not read from "
                 "this one: %1. Change %2 above if this file differs.")
                  .arg(items.join("; "), items.size() == 1 ? tr("it") : tr("them")));
    Remembered->setVisible(!items.isEmpty());
}

} // namespace dalvira
