#include "import_scores_dlg.h"

#include "core/number_text.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

namespace dalvira {
namespace {

constexpr int kPreviewRows = 12;

QString scoreText(double score) {
    return QString::number(score, 'g', 12);
}

QString countText(std::int64_t count) {
    return QString::fromStdString(core::integerText(count));
}

QTableWidget* newTable(const QString& name, QWidget* parent) {
    auto* table = new QTableWidget(parent);
    table->setObjectName(name);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionMode(QAbstractItemView::NoSelection);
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

void setCell(QTableWidget* table, int row, int column, const QString& text) {
    auto* item = new QTableWidgetItem(text);
    if (column > 0) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    table->setItem(row, column, item);
}

} // namespace

ImportScoresDlg::ImportScoresDlg(core::ScoreSheet sheet, const QString& fileName, QWidget* parent)
    : QDialog(parent), sheet_(std::move(sheet)) {
    setObjectName("ImportScoresDlg");
    setWindowTitle(tr("Import Scores"));
    buildControls(fileName);
    fillPreview();

    core::guessColumns(sheet_, choice_);
    const QSignalBlocker blockStatus(StatusColumn), blockScore(ScoreColumn);
    StatusColumn->setCurrentIndex(choice_.statusColumn);
    ScoreColumn->setCurrentIndex(choice_.scoreColumn);
    StatusColumn_Change();

    connect(StatusColumn, &QComboBox::currentIndexChanged, this,
            &ImportScoresDlg::StatusColumn_Change);
    for (QComboBox* combo : {AbnormalValue, NormalValue, ScoreColumn})
        connect(combo, &QComboBox::currentIndexChanged, this, &ImportScoresDlg::regroup);
    connect(HigherIsAbnormal, &QCheckBox::toggled, this, &ImportScoresDlg::regroup);
    connect(CategoryCount, &QSpinBox::valueChanged, this, &ImportScoresDlg::regroup);
    connect(Buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void ImportScoresDlg::buildControls(const QString& fileName) {
    auto* layout = new QVBoxLayout(this);
    auto* source = new QLabel(tr("Cases in \u201c%1\u201d:").arg(fileName), this);
    source->setObjectName("Source");
    layout->addWidget(source);
    Preview = newTable("Preview", this);
    Preview->setFixedHeight(Preview->verticalHeader()->defaultSectionSize() * 6 +
                            Preview->horizontalHeader()->sizeHint().height() + 4);
    layout->addWidget(Preview);

    auto* form = new QFormLayout;
    StatusColumn = newCombo("StatusColumn", this);
    AbnormalValue = newCombo("AbnormalValue", this);
    NormalValue = newCombo("NormalValue", this);
    ScoreColumn = newCombo("ScoreColumn", this);
    for (int column = 0; column < sheet_.columnCount(); ++column) {
        const QString name = column < static_cast<int>(sheet_.header.size())
                                 ? QString::fromStdString(sheet_.header[column])
                                 : QString();
        const QString label = tr("Column %1").arg(column + 1);
        const QString text = name.isEmpty() ? label : QString("%1 (%2)").arg(name, label);
        StatusColumn->addItem(text);
        ScoreColumn->addItem(text);
    }
    HigherIsAbnormal = new QCheckBox(tr("Higher scores are more abnormal"), this);
    HigherIsAbnormal->setObjectName("HigherIsAbnormal");
    HigherIsAbnormal->setChecked(true);
    CategoryCount = new QSpinBox(this);
    CategoryCount->setObjectName("CategoryCount");
    CategoryCount->setRange(core::kFewestGroups, core::kMostGroups);
    CategoryCount->setValue(core::kMostGroups);
    CategoryNote = new QLabel(this);
    CategoryNote->setObjectName("CategoryNote");
    auto* count = new QHBoxLayout;
    count->addWidget(CategoryCount);
    count->addWidget(CategoryNote, 1);
    form->addRow(tr("Status column:"), StatusColumn);
    form->addRow(tr("Abnormal status:"), AbnormalValue);
    form->addRow(tr("Normal status:"), NormalValue);
    form->addRow(tr("Score column:"), ScoreColumn);
    form->addRow(QString(), HigherIsAbnormal);
    form->addRow(tr("Categories:"), count);
    layout->addLayout(form);

    Categories = newTable("Categories", this);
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

    Areas = new QLabel(this);
    Areas->setObjectName("Areas");
    layout->addWidget(Areas);
    Unreadable = new QLabel(this);
    Unreadable->setObjectName("Unreadable");
    Unreadable->setWordWrap(true);
    layout->addWidget(Unreadable);
    UnreadableLines = new QPlainTextEdit(this);
    UnreadableLines->setObjectName("UnreadableLines");
    UnreadableLines->setReadOnly(true);
    UnreadableLines->setMaximumHeight(UnreadableLines->fontMetrics().lineSpacing() * 3 + 12);
    layout->addWidget(UnreadableLines);
    TooFull = new QLabel(this);
    TooFull->setObjectName("TooFull");
    TooFull->setWordWrap(true);
    layout->addWidget(TooFull);

    Buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    Buttons->setObjectName("Buttons");
    layout->addWidget(Buttons);
    resize(560, sizeHint().height());
}

void ImportScoresDlg::fillPreview() {
    const int rows = std::min(static_cast<int>(sheet_.rows.size()), kPreviewRows);
    Preview->setColumnCount(sheet_.columnCount());
    Preview->setRowCount(rows);
    QStringList names;
    for (int column = 0; column < sheet_.columnCount(); ++column)
        names << (column < static_cast<int>(sheet_.header.size())
                      ? QString::fromStdString(sheet_.header[column])
                      : tr("Column %1").arg(column + 1));
    Preview->setHorizontalHeaderLabels(names);
    for (int row = 0; row < rows; ++row) {
        const auto& cells = sheet_.rows[row].cells;
        for (int column = 0; column < static_cast<int>(cells.size()); ++column)
            Preview->setItem(row, column,
                             new QTableWidgetItem(QString::fromStdString(cells[column])));
    }
    Preview->resizeColumnsToContents();
}

void ImportScoresDlg::StatusColumn_Change() {
    choice_.statusColumn = StatusColumn->currentIndex();
    const std::vector<std::string> values = core::columnValues(sheet_, choice_.statusColumn);
    core::guessStatusValues(values, choice_);
    {
        const QSignalBlocker blockAbnormal(AbnormalValue), blockNormal(NormalValue);
        AbnormalValue->clear();
        NormalValue->clear();
        for (const std::string& value : values) {
            AbnormalValue->addItem(QString::fromStdString(value));
            NormalValue->addItem(QString::fromStdString(value));
        }
        AbnormalValue->setCurrentText(QString::fromStdString(choice_.abnormalValue));
        NormalValue->setCurrentText(QString::fromStdString(choice_.normalValue));
    }
    regroup();
}

void ImportScoresDlg::regroup() {
    choice_.scoreColumn = ScoreColumn->currentIndex();
    choice_.abnormalValue = AbnormalValue->currentText().toStdString();
    choice_.normalValue = NormalValue->currentText().toStdString();
    choice_.higherIsAbnormal = HigherIsAbnormal->isChecked();
    if (choice_.normalValue == choice_.abnormalValue) choice_.normalValue.clear();
    const core::ScoreCases cases = core::readCases(sheet_, choice_);

    // Whenever the scores come to need grouping, start from the most categories that all
    // hold cases; after that the count is the user's.
    const int distinct = core::distinctScores(cases.normal, cases.abnormal);
    const bool grouped = distinct > core::kMostGroups;
    if (grouped && !grouped_) {
        const QSignalBlocker block(CategoryCount);
        CategoryCount->setValue(core::defaultGroupCount(cases.normal, cases.abnormal));
    }
    grouped_ = grouped;
    CategoryCount->setEnabled(grouped);
    CategoryNote->setText(grouped ? tr("from %1 distinct scores").arg(distinct)
                                  : tr("one per score value (%1 distinct scores)").arg(distinct));

    categories_ = core::groupScores(cases.normal, cases.abnormal, CategoryCount->value(),
                                    choice_.higherIsAbnormal);
    showCategories();
    showAreas(cases);
    showUnreadable(cases);
    const bool fits = showTooFull();
    QPushButton* ok = Buttons->button(QDialogButtonBox::Ok);
    ok->setText(cases.unreadableLines.empty() ? tr("Accept") : tr("Accept Without Them"));
    ok->setEnabled(fits && !categories_.empty());
}

void ImportScoresDlg::showCategories() {
    Categories->setRowCount(static_cast<int>(categories_.size()));
    for (int row = 0; row < static_cast<int>(categories_.size()); ++row) {
        const core::ScoreCategory& category = categories_[row];
        const QString range =
            category.lowest == category.highest
                ? scoreText(category.lowest)
                : tr("%1 to %2").arg(scoreText(category.lowest), scoreText(category.highest));
        setCell(Categories, row, 0, QString::number(row + 1));
        setCell(Categories, row, 1, range);
        setCell(Categories, row, 2, countText(category.normal));
        setCell(Categories, row, 3, countText(category.abnormal));
    }
}

void ImportScoresDlg::showAreas(const core::ScoreCases& cases) {
    const auto raw = core::mannWhitneyArea(cases.normal, cases.abnormal, choice_.higherIsAbnormal);
    const auto grouped = core::groupedArea(categories_);
    const auto text = [](const std::optional<double>& area) {
        return area ? QString::fromStdString(core::formatPicture(*area, ".####"))
                    : QStringLiteral("\u2013");
    };
    Areas->setText(tr("Area of the ungrouped scores: %1     Area of the grouped table: %2")
                       .arg(text(raw), text(grouped)));
    if (!raw)
        Areas->setText(Areas->text() + "\n" + tr("An area needs both normal and abnormal cases."));
}

void ImportScoresDlg::showUnreadable(const core::ScoreCases& cases) {
    const auto& lines = cases.unreadableLines;
    const std::int64_t read =
        static_cast<std::int64_t>(cases.normal.size() + cases.abnormal.size());
    if (lines.empty()) {
        Unreadable->setText(tr("All %1 cases read.").arg(countText(read)));
        UnreadableLines->hide();
        return;
    }
    Unreadable->setText(
        tr("%1 cases read. %2 lines cannot be read (a missing or non-numeric score, or a "
           "status that is neither of the two above) and are left out:")
            .arg(countText(read), countText(static_cast<std::int64_t>(lines.size()))));
    QStringList numbers;
    for (int line : lines)
        numbers << QString::number(line);
    UnreadableLines->setPlainText(tr("lines ") + numbers.join(", "));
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
    QString text = (overfull.size() == 1 ? tr("Category %1 holds") : tr("Categories %1 hold")) +
                   tr(" more than 9,999 cases of one group, more than a count field can take.");
    text = text.arg(numbers.join(", "));
    if (grouped_ && CategoryCount->value() < core::kMostGroups)
        text += " " + tr("Choose more categories.");
    else
        text += " " + tr("This table cannot hold these cases.");
    TooFull->setText(text);
    TooFull->show();
    return false;
}

} // namespace dalvira
