// The main window's table files: open, save, import scores, and the question before a changed
// table is lost.
#include "control_wnd.h"
#include "ui/common/widget_parts.h"

#include "controls.h"
#include "core/input/limits.h"
#include "core/input/reader_study.h"
#include "core/input/score_import.h"
#include "core/input/table_file.h"
#include "core/text/data_file.h"
#include "core/text/number_text.h"
#include "import_scores_dlg.h"
#include "platform/file_saving.h"
#include "ui/common/app_context.h"
#include "ui/common/menu.h"
#include "ui/common/window_style.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMimeData>
#include <QTimer>

#include <optional>
#include <sstream>
#include <utility>

namespace dalvira {
namespace {

const char* const kTableFilter = QT_TRANSLATE_NOOP("ControlWnd", "Tables (*.csv);;All files (*)");
const char* const kScoreFilter =
    QT_TRANSLATE_NOOP("ControlWnd", "Scores (*.csv *.tsv *.txt);;All files (*)");

QString folderOf(const QString& path) {
    return QFileInfo(path).absolutePath();
}

// A table file's bytes, read only when it is a file of a table's size: a folder, a pipe or a
// device would never end.
std::optional<QByteArray> readWhole(const QString& path, QString& error) {
    std::istringstream none;
    const core::WholeFile whole =
        core::readWholeFile(QFile::encodeName(path).toStdString(), none, core::kTableFileMaxBytes);
    if (!whole.error.empty()) {
        error = QString::fromStdString(whole.error);
        return std::nullopt;
    }
    return QByteArray::fromStdString(whole.bytes);
}

bool isReaderStudy(const QString& path) {
    std::istringstream none;
    core::ByteSource source(QFile::encodeName(path).toStdString(), none);
    std::string head;
    return source.read(head, 64 * 1024) && core::looksLikeReaderStudy(head);
}

} // namespace

QStringList ControlWnd::tableTexts() const {
    QStringList texts;
    for (int k = 1; k <= kCutScores; ++k)
        texts << Normal[k]->text() << Nnormal[k]->text();
    return texts << titleText();
}

QString ControlWnd::titleText() const {
    return wholeTitle_.isEmpty() ? titlefld->text() : wholeTitle_;
}

bool ControlWnd::tableChanged() const {
    // Nothing typed yet counts as the empty table the window starts with.
    if (savedTexts_.isEmpty()) {
        const QStringList texts = tableTexts();
        return std::any_of(texts.begin(), texts.end(),
                           [](const QString& t) { return !t.isEmpty(); });
    }
    return tableTexts() != savedTexts_;
}

void ControlWnd::setTableTexts(const QStringList& texts) {
    // Through the fields, as typing would: each changed count withdraws the results.
    for (int k = 1; k <= kCutScores; ++k) {
        Normal[k]->setText(texts.value(2 * (k - 1)));
        Nnormal[k]->setText(texts.value(2 * (k - 1) + 1));
    }
    const QString title = texts.value(2 * kCutScores);
    titlefld->setText(title);
    wholeTitle_ = title.size() > titlefld->maxLength() ? title : QString();
}

void ControlWnd::fillTable(const core::CategoryTable& table) {
    QStringList texts;
    for (int k = 1; k <= kCutScores; ++k)
        for (const std::vector<std::int64_t>* counts : {&table.normal, &table.abnormal})
            texts << (k <= static_cast<int>(counts->size())
                          ? QString::fromStdString(core::integerText((*counts)[k - 1]))
                          : QString());
    setTableTexts(texts << QString::fromStdString(table.title));
    if (!wholeTitle_.isEmpty())
        noteQuietly(titlefld, tr("The title field shows only the start of this table's title; "
                                 "the whole title is kept and saved with the table."));
    // A new table: whatever was on show belonged to another one, even with the same counts,
    // the totals included.
    hideTotals();
    withdrawResults();
}

void ControlWnd::setOrigin(TableOrigin origin) {
    origin_ = std::move(origin);
    App()->importedScores = origin_.scores;
    App()->importedScoresGone.clear();
    showScoresNote();
    App()->analysisEvents().announceScores();
}

// Scores too many for the count fields leave the table empty: the note says why, and where
// their analysis is.
void ControlWnd::showScoresNote() {
    const ImportedScores* scores = App()->scoresWithoutTable();
    if (!scores) {
        ScoresNote->hide();
        ScoresNote->clear();
        return;
    }
    const QLocale english(QLocale::English);
    ScoresNote->setText(tr("The %1 normal and %2 abnormal cases of \u201c%3\u201d are too many "
                           "for the count fields (%4 each), so the table stays empty: Details "
                           "and Graph show their analysis.")
                            .arg(english.toString(qint64{scores->analysis.nNormal}),
                                 english.toString(qint64{scores->analysis.nAbnormal}),
                                 QString::fromStdString(scores->file),
                                 english.toString(qint64{core::kMostCasesPerField})));
    ScoresNote->show();
}

void ControlWnd::forgetOrigin(const QString& why) {
    const bool hadScores = origin_.scores != nullptr;
    setOrigin({});
    if (hadScores) App()->importedScoresGone = why;
}

void ControlWnd::replaceTable(const QString& name, const std::function<void()>& change) {
    TableUndo before{name, tableTexts(), savedTexts_, tableFile_, imported_, origin_};
    replacing_ = true;
    change();
    replacing_ = false;
    tableUndo_ = std::move(before);
    App()->menu().refreshItems(); // the Undo item names what it now takes back
}

void ControlWnd::Table_Edited() {
    // Any other change to the table is the latest one; Undo belongs to the field again.
    if (!replacing_) tableUndo_.reset();
}

QString ControlWnd::windowUndoName() const {
    return tableUndo_ ? tableUndo_->name : QString();
}

void ControlWnd::windowUndo() {
    if (!tableUndo_) return;
    const TableUndo before = *std::exchange(tableUndo_, std::nullopt);
    replacing_ = true;
    setTableTexts(before.texts);
    replacing_ = false;
    savedTexts_ = before.savedTexts;
    tableFile_ = before.file;
    imported_ = before.imported;
    setOrigin(before.origin);
    withdrawResults();
}

void ControlWnd::tell(const QString& text) {
    App()->services.messageBox->show(this, text, platform::MessageKind::Warning);
}

bool ControlWnd::mayReplaceTable() {
    if (!tableChanged()) return true;
    switch (App()->services.unsavedQuestion->ask(
        this, tr("The table has been changed since it was last opened or saved. Save it?"))) {
    case platform::UnsavedChoice::Save:
        return saveTable();
    case platform::UnsavedChoice::Discard:
        // The changes are let go for this step only: the table still differs from its file,
        // so an Undo of the replacement brings it back as unsaved as it was.
        return true;
    case platform::UnsavedChoice::Cancel:
        break;
    }
    return false;
}

bool ControlWnd::openTable(const QString& path) {
    QString error;
    const std::optional<QByteArray> bytes = readWhole(path, error);
    if (!bytes) {
        tell(tr("Cannot open \u201c%1\u201d: it %2.").arg(shownName(path), error));
        return false;
    }
    const core::TableFileResult read = core::readTable(bytes->toStdString());
    if (!read.table) {
        QString text = tr("\u201c%1\u201d is not a table Dalvira can open: %2.")
                           .arg(shownName(path), QString::fromStdString(read.error.text()));
        if (read.looksLikeScores)
            text += " " + tr("If it holds one case a line, a status and a score, use File > "
                             "Import Scores (Ctrl+I).");
        tell(text);
        return false;
    }
    if (!mayReplaceTable()) return false;
    replaceTable(tr("Open Table"), [&] {
        fillTable(*read.table);
        setOrigin({read.table->from, read.table->to, nullptr});
        savedTexts_ = tableTexts();
        tableFile_ = QFileInfo(path).absoluteFilePath();
        imported_ = false;
    });
    platform::noteFileRead(path, tr("the table"));
    platform::rememberFolder(folderOf(path));
    return true;
}

bool ControlWnd::saveTable(bool askWhere) {
    core::CategoryTable table;
    table.title = titleText().toStdString();
    int last = 0;
    for (int k = 1; k <= kCutScores; ++k)
        if (!Normal[k]->text().isEmpty() || !Nnormal[k]->text().isEmpty()) last = k;
    if (last == 0) {
        tell(tr("There is no table to save. Enter counts first."));
        return false;
    }
    for (int k = 1; k <= last; ++k) {
        // A file holds a count for both groups or for neither; an empty pair between filled
        // ones holds no cases, as Calculate reads it.
        if (Normal[k]->text().isEmpty() != Nnormal[k]->text().isEmpty()) {
            tell(tr("Cut Score %1 has a count for only one group. Fill in both or neither "
                    "before saving.")
                     .arg(k));
            return false;
        }
        table.normal.push_back(core::countFromText(Normal[k]->text().toStdString()));
        table.abnormal.push_back(core::countFromText(Nnormal[k]->text().toStdString()));
    }
    // The scores each category spans go with the counts they were grouped into.
    if (origin_.from.size() == table.normal.size()) {
        table.from = origin_.from;
        table.to = origin_.to;
    }

    QString path = tableFile_;
    if (path.isEmpty() || askWhere) {
        // Save As proposes the table's own file.
        const QString proposed = !tableFile_.isEmpty() ? tableFile_ : proposedTablePath();
        const auto chosen =
            App()->services.fileDialog->save(this, tr("Save Table"), proposed, tr(kTableFilter));
        if (!chosen) return false;
        path = *chosen;
        platform::rememberFolder(folderOf(path));
    }
    if (!writeTable(path, QByteArray::fromStdString(core::writeTable(table)))) return false;
    savedTexts_ = tableTexts();
    tableFile_ = QFileInfo(path).absoluteFilePath();
    imported_ = false;
    return true;
}

// A table without a file of its own is offered its title as the name, in the folder used last;
// an imported one "<title> table", since that folder is the scores' own. Never a file the
// program read from: Return in the dialog must not put a table over the scores it came from.
QString ControlWnd::proposedTablePath() const {
    QString name = platform::fileNameFromTitle(titlefld->text(), "Untitled");
    if (imported_) name += tr(" table");
    const QDir folder(platform::proposedFolder());
    QString path = folder.filePath(name + ".csv");
    for (int n = 2; !platform::whatWasReadFrom(path).isEmpty(); ++n)
        path = folder.filePath(QString("%1 %2.csv").arg(name).arg(n));
    return path;
}

bool ControlWnd::writeTable(const QString& path, const QByteArray& bytes) {
    const QString problem = platform::writeFileSafely(path, bytes);
    if (problem.isEmpty()) return true;
    tell(tr("Cannot save the table to \u201c%1\u201d: %2.")
             .arg(QDir::toNativeSeparators(path), problem));
    return false;
}

bool ControlWnd::FileOpenTable_Action() {
    const auto path = App()->services.fileDialog->open(
        this, tr("Open Table"), platform::proposedFolder(), tr(kTableFilter));
    if (path) openTable(*path);
    return false;
}

bool ControlWnd::FileSaveTable_Action() {
    saveTable();
    return false;
}

bool ControlWnd::FileSaveTableAs_Action() {
    saveTable(true);
    return false;
}

bool ControlWnd::FileImportScores_Action() {
    const auto path = App()->services.fileDialog->open(
        this, tr("Import Scores"), platform::proposedFolder(), tr(kScoreFilter));
    if (!path) return false;
    if (const std::string why = core::notARegularFile(QFile::encodeName(*path).toStdString());
        !why.empty()) {
        tell(tr("Cannot open \u201c%1\u201d: it %2.")
                 .arg(shownName(*path), QString::fromStdString(why)));
        return false;
    }
    platform::rememberFolder(folderOf(*path));
    platform::noteFileRead(*path, tr("the scores"));
    ImportScoresDlg dialog(*path, this);
    if (!App()->services.dialogRunner->run(dialog)) return false;
    std::optional<core::ScoreAnalysis> analysis = dialog.ungrouped();
    if ((!dialog.fitsTable() && !analysis) || !mayReplaceTable()) return false;

    // Scores too many for the count fields come in without a table: the fields stay empty and
    // their analysis is the scores' own.
    core::CategoryTable table = dialog.fitsTable() ? dialog.categories() : core::CategoryTable{};
    table.title = QFileInfo(*path).completeBaseName().toStdString();
    auto scores = std::make_shared<ImportedScores>();
    if (analysis) {
        scores->file = QFileInfo(*path).fileName().toStdString();
        scores->analysis = std::move(*analysis);
        scores->grouped = table;
        scores->source = dialog.source();
    } else {
        scores.reset();
    }
    // The imported table is new and has no file of its own until it is saved.
    replaceTable(tr("Import Scores"), [&] {
        fillTable(table);
        tableFile_.clear();
        imported_ = true;
        setOrigin({table.from, table.to, std::move(scores)});
    });
    return false;
}

void ControlWnd::dragEnterEvent(QDragEnterEvent* event) {
    const QList<QUrl> urls = event->mimeData()->urls();
    if (urls.size() == 1 && urls.front().isLocalFile()) event->acceptProposedAction();
}

void ControlWnd::dropEvent(QDropEvent* event) {
    const QList<QUrl> urls = event->mimeData()->urls();
    if (urls.size() != 1 || !urls.front().isLocalFile()) return;
    event->acceptProposedAction();
    // Opened once the drop is over, so that no question or message waits inside the drag. A
    // reader study opens in its own window.
    const QString path = urls.front().toLocalFile();
    QTimer::singleShot(0, this, [this, path] {
        if (isReaderStudy(path))
            App()->openReaderStudy(path);
        else
            openTable(path);
    });
}

} // namespace dalvira
