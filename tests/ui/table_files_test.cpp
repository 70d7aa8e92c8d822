// Tables kept in files: open, save, the unsaved-changes question, dropping a file, a table named
// at start, and turning a file of scored cases into a table.
#include "support/file_size_limit.h"
#include "support/test_app.h"
#include "support/worked_examples.h"

#include "core/stats/score_grouping.h"
#include "core/text/number_text.h"
#include "platform/canvas.h"
#include "platform/figure_file.h"
#include "ui/common/app_context.h"
#include "ui/common/menu.h"
#include "ui/common/pictures.h"
#include "ui/graph/graph_wnd.h"
#include "ui/graph/roc_graph.h"
#include "ui/info/details_wnd.h"
#include "ui/info/figure_wnd.h"
#include "ui/info/report_plot.h"
#include "ui/main/control_wnd.h"
#include "ui/main/controls.h"
#include "ui/main/import_scores_dlg.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>
#include <QToolTip>

#include <QRegularExpression>

#include <cmath>
#include <random>
#include <sys/stat.h>

using namespace dalvira;
using namespace dalvira::test;
using platform::UnsavedChoice;

namespace {

// One table used as test data: up to ten texts per group, as typed, and a title. Entries past the
// end of a list read as empty strings.
struct Table {
    QStringList normal;   // texts of Normal1..10, as typed
    QStringList abnormal; // texts of Nnormal1..10
    QString title;
};

// What the window shows: Normal1..10, Nnormal1..10, then the title.
QStringList fieldTexts(ControlWnd* w) {
    // Returns 21 texts in a fixed order: the ten normal counts, then the ten abnormal counts, then
    // the title.
    QStringList texts;
    for (int k = 1; k <= 10; ++k)
        texts << w->Normal[k]->text();
    for (int k = 1; k <= 10; ++k)
        texts << w->Nnormal[k]->text();
    return texts << w->titlefld->text();
}

// Clears the window first, so the typed text replaces whatever was there. value() returns an empty
// string past the end of a list, so a short table fills only its first categories.
void typeTable(ControlWnd* w, const Table& t) {
    QTest::mouseClick(w->ClearBtn, Qt::LeftButton);
    for (int k = 1; k <= 10; ++k) {
        QTest::keyClicks(w->Normal[k], t.normal.value(k - 1));
        QTest::keyClicks(w->Nnormal[k], t.abnormal.value(k - 1));
    }
    QTest::keyClicks(w->titlefld, t.title);
}

// Triggers a menu item by its object name, without opening any menu.
void choose(const char* item) {
    App()->menu().item(item)->trigger();
}

// A table's fields as they come back from a file: counts in plain decimals, an empty pair
// between filled ones as zeros, empty pairs after the last filled one left empty.
QStringList reopened(const Table& t) {
    // Finds the last category whose normal text is filled. Only categories up to that one come
    // back from a file.
    int last = 0;
    for (int k = 1; k <= 10; ++k)
        if (!t.normal.value(k - 1).isEmpty()) last = k;
    QStringList normal, abnormal;
    for (int k = 1; k <= 10; ++k) {
        const auto text = [&](const QStringList& counts) {
            // Categories after the last filled one come back empty. Categories up to it come back
            // as plain integers. For example, "0012" comes back as "12", and an empty pair before
            // the last filled one comes back as "0" and "0", so a table that fills only categories
            // 9 and 10 shows "0" in categories 1 to 8.
            if (k > last) return QString();
            return QString::fromStdString(
                core::integerText(core::countFromText(counts.value(k - 1).toStdString())));
        };
        normal << text(t.normal);
        abnormal << text(t.abnormal);
    }
    return normal + abnormal + QStringList{t.title};
}

QString resultsOf(ControlWnd* w) {
    // Clicks Calculate, then joins the two row totals, the overall total and the three result
    // fields with spaces. The test can then compare the results before saving and after reopening
    // as one string.
    QTest::mouseClick(w->CalcBtn, Qt::LeftButton);
    return QStringList{w->Row1->text(),          w->Row2->text(),         w->total->text(),
                       w->AUCfld->toPlainText(), w->SEfld->toPlainText(), w->pFld->toPlainText()}
        .join(' ');
}

} // namespace

// Registers Table with Qt's metatype system, so QTest::addColumn<Table> and QFETCH can carry it as
// row data.
Q_DECLARE_METATYPE(Table)

class TableFilesTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    // Set by init() before every test, and set again in tests that reset the application and
    // launch a new main window.
    ControlWnd* w_ = nullptr;

    // Writes a file into the test folder and returns its path. If the file cannot be written
    // completely, qFatal stops the whole run.
    QString write(const QString& name, const QByteArray& content) {
        const QString path = dir_.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

    // Returns an empty array when the file cannot be opened, so comparing it with the expected
    // content fails cleanly.
    QByteArray read(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Sets the path the scripted save dialog will return, then runs Save As, which shows that
    // dialog.
    void saveAs(const QString& path) {
        fileDialog().savePath = path;
        choose("FileSaveTableAs");
    }

    // Sets the path the scripted open dialog will return, then runs Open Table.
    void openFrom(const QString& path) {
        fileDialog().openPath = path;
        choose("FileOpenTable");
    }

private slots:
    void init() { w_ = launchToMainWindow(); }

    void fileMenuOffersTheTableCommandsBeforePrint() {
        QStringList texts;
        // Index 1 of the top-level menus is File, after the untitled first menu.
        for (QAction* a : App()->menu().topMenus()[1].items)
            texts << (a->isSeparator() ? "-" : a->text());
        // Checks only the first seven entries: the five table commands, then a separator, then
        // Print.
        QCOMPARE(texts.mid(0, 7),
                 (QStringList{"Open Table\u2026", "Save Table", "Save Table As\u2026",
                              "Import Scores\u2026", "Open Reader Study\u2026", "-", "Print"}));
        QCOMPARE(App()->menu().item("FileOpenTable")->shortcut(), QKeySequence("Ctrl+O"));
        QCOMPARE(App()->menu().item("FileSaveTable")->shortcut(), QKeySequence("Ctrl+S"));
        QCOMPARE(App()->menu().item("FileSaveTableAs")->shortcut(), QKeySequence("Ctrl+Shift+S"));
        QCOMPARE(App()->menu().item("FileImportScores")->shortcut(), QKeySequence("Ctrl+I"));
        // Runs the window's enabling step directly, without opening a menu.
        w_->Event_EnableMenuItems();
        for (const char* item :
             {"FileOpenTable", "FileSaveTable", "FileSaveTableAs", "FileImportScores"})
            QVERIFY(App()->menu().item(item)->isEnabled());
    }

    void tablesRoundTripThroughFiles_data() {
        QTest::addColumn<Table>("table");
        // The worked examples use nine and five categories. The second example also has an empty
        // title.
        QTest::newRow("first worked example, nine categories") << Table{
            qStrings(firstExample().normal), qStrings(firstExample().abnormal), "Nine categories"};
        QTest::newRow("second worked example, five categories, no title")
            << Table{qStrings(secondExample().normal), qStrings(secondExample().abnormal), ""};
        // This row has gaps between filled categories, leading zeros, the largest count of 9999,
        // and a title with a comma, quotes and a percent sign.
        QTest::newRow("gaps, leading zeros, extremes")
            << Table{{"", "0012", "", "", "", "", "9999", "", "", "1"},
                     {"", "0", "", "", "", "", "9999", "", "", "0"},
                     "Reader 2, \"blinded\" , 50%"};
        // Only the last two categories are filled, and the title is 52 characters long.
        QTest::newRow("only categories nine and ten")
            << Table{{"", "", "", "", "", "", "", "", "1", "4"},
                     {"", "", "", "", "", "", "", "", "0", "2"},
                     QString(52, 'T')};
    }

    void tablesRoundTripThroughFiles() {
        QFETCH(Table, table);
        typeTable(w_, table);
        // Calculates before saving, so the results can be compared after reopening.
        const QString results = resultsOf(w_);
        saveAs(dir_.filePath("round.csv"));
        // Even with an empty title, the saved file starts with a title line.
        QVERIFY(read(dir_.filePath("round.csv")).startsWith("title,"));
        QTest::mouseClick(w_->ClearBtn, Qt::LeftButton);
        openFrom(dir_.filePath("round.csv"));
        // The whole save and reopen must run without any message to the user.
        QCOMPARE(messages().texts, QStringList());
        QCOMPARE(fieldTexts(w_), reopened(table));
        // The reopened table must produce exactly the same totals and results as before it was
        // saved.
        QCOMPARE(resultsOf(w_), results);
    }

    // Tables as a user or the random session leaves them: any field pair filled or empty with
    // one to four digits, leading zeros included.
    void randomTablesRoundTrip() {
        // A fixed seed produces the same 60 tables on every run.
        std::mt19937 rng(16);
        for (int round = 0; round < 60; ++round) {
            Table t;
            for (int k = 1; k <= 10; ++k) {
                // About two pairs in three are filled. When a pair is filled, both of its counts
                // are.
                const bool filled = rng() % 3 != 0;
                const auto count = [&] {
                    QString s;
                    // Each count has from one to four random digits, which may start with zeros.
                    for (int d = 0, n = 1 + int(rng() % 4); d < n; ++d)
                        s += QChar('0' + int(rng() % 10));
                    return s;
                };
                t.normal << (filled ? count() : QString());
                t.abnormal << (filled ? count() : QString());
            }
            if (rng() % 2) t.title = QString("Round %1").arg(round);
            // Skips a table whose 20 counts would all come back empty, since there is nothing to
            // save. A count such as "000" comes back as "0", so a table like that is still saved.
            if (reopened(t).mid(0, 20).join("").isEmpty()) continue; // nothing to save
            typeTable(w_, t);
            saveAs(dir_.filePath("random.csv"));
            QTest::mouseClick(w_->ClearBtn, Qt::LeftButton);
            openFrom(dir_.filePath("random.csv"));
            // Each table must come back as reopened() predicts.
            QCOMPARE(fieldTexts(w_), reopened(t));
        }
        // Checked once after all rounds: none of the 60 rounds showed a message.
        QCOMPARE(messages().texts, QStringList());
    }

    void saveProposesTheTitleInTheFolderUsedLast() {
        QDir(dir_.path()).mkpath("studies");
        openFrom(
            write("studies/first.csv", "title,First\ncategory,normal,abnormal\n1,5,1\n2,1,5\n"));
        QCOMPARE(fieldTexts(w_).last(), QString("First"));
        // Save As proposes the table's own file.
        saveAs(dir_.filePath("studies/second.csv"));
        // Save As proposes the table's own file.
        QCOMPARE(fileDialog().proposed, dir_.filePath("studies/first.csv"));
        // A table without a file: its title made safe, in the folder used last. (Details and
        // the graph make their names by the same rule.)
        QTest::mouseClick(w_->ClearBtn, Qt::LeftButton);
        // Resetting the application forgets the table's file, but the folder used last is kept.
        resetApplication();
        w_ = launchToMainWindow();
        typeTable(w_, {{"1", "2"}, {"3", "4"}, "CT/MR 2024: \"reader 2\"?"});
        // With no path set, the scripted save dialog is cancelled. The test only needs to see what
        // it proposed.
        fileDialog().savePath.reset();
        choose("FileSaveTable");
        QCOMPARE(fileDialog().saved, 1);
        // Each slash, colon, quote and question mark in the title becomes an underscore, spaces
        // are kept, and ".csv" is added. The file is proposed in the studies folder.
        QCOMPARE(fileDialog().proposed, dir_.filePath("studies/CT_MR 2024_ _reader 2__.csv"));
        // The next dialog starts where the last file went.
        fileDialog().openPath.reset();
        choose("FileOpenTable");
        // The open dialog starts in the folder where the last file was saved.
        QCOMPARE(fileDialog().folder, dir_.filePath("studies"));
    }

    // The title is the user's own text: fixing a count keeps it, and Save writes it.
    void aCountEditKeepsTheTitleAndSaveWritesIt() {
        const QString path =
            write("kept.csv", "title,CT/MR 2024\ncategory,normal,abnormal\n1,5,1\n2,1,5\n3,2,2\n");
        openFrom(path);
        // Backspace removes the "1" in normal count 2, and "7" is typed in its place.
        QTest::keyClick(w_->Normal[2], Qt::Key_Backspace);
        QTest::keyClicks(w_->Normal[2], "7");
        QCOMPARE(w_->titlefld->text(), QString("CT/MR 2024"));
        choose("FileSaveTable");
        // Save writes the new count into the opened file and keeps the title exactly as it was
        // read.
        QCOMPARE(read(path), QByteArray("title,CT/MR 2024\ncategory,normal,abnormal\n1,5,1\n2,7,5\n"
                                        "3,2,2\n"));
    }

    // Save writes into the table's own file without a word; Save As always asks; a table
    // without a file asks where.
    void saveWritesTheTablesOwnFileAndSaveAsAsks() {
        const QString path =
            write("own.csv", "title,Own\ncategory,normal,abnormal\n1,5,1\n2,1,5\n");
        openFrom(path);
        // Appends "0" to abnormal count 2, which turns "5" into "50".
        QTest::keyClicks(w_->Nnormal[2], "0");
        // Ctrl+S saves into the table's own file without showing a dialog, so the dialog count
        // stays 0.
        QTest::keyClick(w_, Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(fileDialog().saved, 0);
        QCOMPARE(messages().texts, QStringList());
        QCOMPARE(read(path), QByteArray("title,Own\ncategory,normal,abnormal\n1,5,1\n2,1,50\n"));
        // After saving, the table counts as unchanged.
        QVERIFY(!w_->tableChanged());

        // Save As: asked, proposing the own file; the table then belongs to the new one.
        fileDialog().savePath = dir_.filePath("copy.csv");
        // Ctrl+Shift+S is Save As, which always shows the dialog.
        QTest::keyClick(w_, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(fileDialog().saved, 1);
        QCOMPARE(fileDialog().proposed, path);
        QCOMPARE(w_->tableFile(), dir_.filePath("copy.csv"));
        QTest::keyClicks(w_->titlefld, " 2");
        choose("FileSaveTable");
        // From now on, Save writes to the new file without asking, so the dialog count stays 1,
        // and the first file keeps its old title.
        QCOMPARE(fileDialog().saved, 1);
        QVERIFY(read(dir_.filePath("copy.csv")).startsWith("title,Own 2\n"));
        QVERIFY(read(path).startsWith("title,Own\n"));
        // A cancelled Save As changes nothing.
        fileDialog().savePath.reset();
        QTest::keyClicks(w_->titlefld, "!");
        choose("FileSaveTableAs");
        QCOMPARE(fileDialog().saved, 2);
        QVERIFY(w_->tableChanged());
        QCOMPARE(w_->tableFile(), dir_.filePath("copy.csv"));

        // Cleared, then typed: a new table with no file, so Save asks.
        QTest::mouseClick(w_->ClearBtn, Qt::LeftButton);
        QTest::keyClicks(w_->Normal[1], "3");
        QTest::keyClicks(w_->Nnormal[1], "4");
        choose("FileSaveTable");
        // After Clear, the table no longer has a file, so Save shows the dialog a third time. That
        // dialog is cancelled, and copy.csv keeps "Own 2".
        QCOMPARE(fileDialog().saved, 3);
        QVERIFY(read(dir_.filePath("copy.csv")).startsWith("title,Own 2\n"));
    }

    // Right after Clear, Open or Import, Undo (the menu or Ctrl+Z in any field) puts the counts
    // and the title back exactly, with the table's file and its saved state; a later edit
    // gives Undo back to the field.
    void undoBringsBackTheTableAClearOpenOrImportReplaced_data() {
        // Six rows cover three commands, each undone once from the menu and once with Ctrl+Z.
        // itemText is the expected label of the Undo item.
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("itemText");
        QTest::addColumn<bool>("byKey");
        QTest::newRow("Clear, from the menu") << "Clear"
                                              << "Undo Clear" << false;
        QTest::newRow("Clear, Ctrl+Z") << "Clear"
                                       << "Undo Clear" << true;
        QTest::newRow("Open, from the menu") << "Open"
                                             << "Undo Open Table" << false;
        QTest::newRow("Open, Ctrl+Z") << "Open"
                                      << "Undo Open Table" << true;
        QTest::newRow("Import, from the menu") << "Import"
                                               << "Undo Import Scores" << false;
        QTest::newRow("Import, Ctrl+Z") << "Import"
                                        << "Undo Import Scores" << true;
    }
    void undoBringsBackTheTableAClearOpenOrImportReplaced() {
        QFETCH(QString, command);
        QFETCH(QString, itemText);
        QFETCH(bool, byKey);
        const QString first =
            write("first.csv", "title,First\ncategory,normal,abnormal\n1,5,1\n2,1,5\n");
        openFrom(first);
        // Edits made after opening leave the table changed, and Undo must bring that state back
        // too.
        QTest::keyClicks(w_->Normal[3], "12");
        QTest::keyClicks(w_->Nnormal[3], "0009");
        QTest::keyClicks(w_->titlefld, ", edited");
        const QStringList before = fieldTexts(w_);
        QAction* undo = App()->menu().item("EditUndo");

        if (command == "Clear") {
            QTest::mouseClick(w_->ClearBtn, Qt::LeftButton);
        } else if (command == "Open") {
            openFrom(write("second.csv", "title,Second\ncategory,normal,abnormal\n1,9,9\n2,1,1\n"));
        } else {
            // Import reads this file and fills the table through the dialog runner, which accepts
            // as soon as the dialog has read the file.
            fileDialog().openPath = write("scores.csv", "status,score\n0,1\n1,2\n0,2\n1,3\n");
            dialogRunner().user = acceptImportWhenRead;
            choose("FileImportScores");
        }
        QVERIFY(fieldTexts(w_) != before);
        // The Undo item's label names the command that replaced the table.
        QCOMPARE(undo->text(), itemText);
        QVERIFY(undo->isEnabled());
        if (byKey) {
            w_->Normal[5]->setFocus();
            // Ctrl+Z in a count field that was never edited undoes the whole table, not any typing
            // in that field.
            QTest::keyClick(w_->Normal[5], Qt::Key_Z, Qt::ControlModifier);
        } else {
            undo->trigger();
        }
        QCOMPARE(fieldTexts(w_), before);
        QCOMPARE(undo->text(), QString("Undo"));
        // The table's file goes back to first.csv, and the table still counts as changed.
        QCOMPARE(w_->tableFile(), first);
        QVERIFY(w_->tableChanged()); // still the edits made after opening first.csv
        // The results area stays empty after the undo.
        QVERIFY(w_->AUCfld->text().isEmpty());

        // Once anything else has changed, Undo is the field's own again.
        if (command == "Clear")
            QTest::mouseClick(w_->ClearBtn, Qt::LeftButton);
        else if (command == "Open")
            openFrom(dir_.filePath("second.csv"));
        else
            choose("FileImportScores");
        // Typing into the title after running the command again is a later edit. After it, the
        // Undo item is the field's own again.
        QTest::keyClicks(w_->titlefld, "x");
        // Recomputes the item labels without opening a menu.
        App()->menu().refreshItems();
        QCOMPARE(undo->text(), QString("Undo"));
        const QStringList replaced = fieldTexts(w_);
        w_->titlefld->setFocus();
        QTest::keyClick(w_->titlefld, Qt::Key_Z, Qt::ControlModifier);
        // Ctrl+Z in the title now takes back only the typed "x". The counts stay as the command
        // left them, and the title loses its last character.
        QCOMPARE(fieldTexts(w_).mid(0, 20), replaced.mid(0, 20));
        QCOMPARE(w_->titlefld->text(), replaced.last().chopped(1));
    }

    // Every way the main window saves a table, onto a disk that fills up: a message, the old
    // file byte for byte, nothing partial beside it, and the table still unsaved, so quitting
    // still asks.
    void savingOntoAFullDiskKeepsTheOldFileAndTheTableUnsaved_data() {
        // Two rows: Save into the table's own file, and Save As onto the same path.
        QTest::addColumn<QString>("item");
        QTest::newRow("Save into its own file") << "FileSaveTable";
        QTest::newRow("Save As") << "FileSaveTableAs";
    }
    void savingOntoAFullDiskKeepsTheOldFileAndTheTableUnsaved() {
        QFETCH(QString, item);
        QDir(dir_.path()).mkpath("full");
        const QByteArray old = "title,Before\ncategory,normal,abnormal\n1,5,1\n2,1,5\n";
        const QString path = write("full/table.csv", old);
        openFrom(path);
        // Forty characters added to the title make the table differ from the old file, and it
        // stays unsaved if the save fails.
        QTest::keyClicks(w_->titlefld, QString(40, 'x'));
        fileDialog().savePath = path;
        {
            // The limit applies only inside this block, so the checks after the block read the
            // files normally.
            FileSizeLimit limit(20);
            choose(item.toLatin1());
        }
        QCOMPARE(messages().texts.size(), 1);
        QVERIFY2(messages().texts[0].startsWith("Cannot save the table to"),
                 qPrintable(messages().texts[0]));
        QCOMPARE(read(path), old);
        // Only table.csv remains in the folder, counting hidden files too, so the failed save left
        // no partial file beside it.
        QCOMPARE(QDir(dir_.filePath("full")).entryList(QDir::Files | QDir::Hidden),
                 QStringList{"table.csv"});
        QVERIFY(w_->tableChanged());
        unsavedQuestion().answer = UnsavedChoice::Cancel;
        QEvent quit(QEvent::Quit);
        // A Quit event sent to the application asks about the unsaved table once. The Cancel
        // answer leaves quitting false.
        QCoreApplication::sendEvent(qApp, &quit);
        QCOMPARE(unsavedQuestion().asked, 1);
        QVERIFY(!App()->quitting);
    }

    void badFilesAreRefusedNamingTheLine_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("named");
        QByteArray eleven = "title,Too many\ncategory,normal,abnormal\n";
        for (int k = 1; k <= 11; ++k)
            eleven += QByteArray::number(k) + ",1,1\n";
        QTest::newRow("eleven categories") << eleven << "line 13";
        // A count of 10000 is refused at the line and field where it stands.
        QTest::newRow("count above 9999") << QByteArray("1,5,1\n2,10000,3\n") << "line 2, field 2";
        QTest::newRow("negative count") << QByteArray("\n\n1,-1,1\n") << "line 3, field 2";
        QTest::newRow("fraction") << QByteArray("1,2,1\n2,1.5,1\n") << "line 2, field 2";
        QTest::newRow("prose") << QByteArray("Dear reader,\nthe counts are 5 and 7.\n") << "line 2";
        // A file with nothing but blank lines is refused as having no counts.
        QTest::newRow("blank lines only") << QByteArray("\n \n") << "no counts";
    }

    void badFilesAreRefusedNamingTheLine() {
        QFETCH(QByteArray, content);
        QFETCH(QString, named);
        typeTable(w_, {{"1", "2"}, {"3", "4"}, "Kept"});
        const QStringList before = fieldTexts(w_);
        openFrom(write("bad.csv", content));
        QCOMPARE(messages().texts.size(), 1);
        // The message begins with the file name in curly quotes, followed by "is not a table".
        QVERIFY2(messages().texts[0].startsWith("\u201c"
                                                "bad.csv\u201d is not a table"),
                 qPrintable(messages().texts[0]));
        QVERIFY2(messages().texts[0].contains(named), qPrintable(messages().texts[0]));
        QCOMPARE(fieldTexts(w_), before);
        // The file is refused before anything replaces the typed table, so no unsaved question is
        // asked.
        QCOMPARE(unsavedQuestion().asked, 0); // nothing was about to be replaced
    }

    void aMissingFileIsReportedAndChangesNothing() {
        typeTable(w_, {{"1", "2"}, {"3", "4"}, "Kept"});
        const QStringList before = fieldTexts(w_);
        openFrom(dir_.filePath("no such table.csv"));
        QCOMPARE(messages().texts.size(), 1);
        // The message begins with "Cannot open" and the file name in curly quotes, and the fields
        // are unchanged.
        QVERIFY(messages().texts[0].startsWith("Cannot open \u201cno such table.csv\u201d"));
        QCOMPARE(fieldTexts(w_), before);
    }

    void savingRefusesWhatAFileCannotHold() {
        // A title without counts is refused with the first message.
        QTest::keyClicks(w_->titlefld, "Only a title");
        saveAs(dir_.filePath("nothing.csv"));
        // Category 2 has normal count 3 and an empty abnormal count, which gives the second
        // message. The other categories are complete.
        typeTable(w_, {{"5", "3", "2"}, {"1", "", "2"}, ""});
        saveAs(dir_.filePath("half.csv"));
        QCOMPARE(messages().texts,
                 (QStringList{"There is no table to save. Enter counts first.",
                              "Cut Score 2 has a count for only one group. Fill in both or "
                              "neither before saving."}));
        // Neither refused save creates a file.
        QVERIFY(!QFile::exists(dir_.filePath("nothing.csv")));
        QVERIFY(!QFile::exists(dir_.filePath("half.csv")));
    }

    void aFailedSaveSaysSoAndKeepsTheTableChanged() {
        typeTable(w_, {{"1", "2"}, {"3", "4"}, "Kept"});
        // The folder does not exist, so the save fails and the table stays changed.
        saveAs(dir_.filePath("missing folder/table.csv"));
        QCOMPARE(messages().texts.size(), 1);
        QVERIFY(messages().texts[0].startsWith("Cannot save the table to"));
        QVERIFY(w_->tableChanged());
        // Saving over an earlier file replaces it whole.
        const QString path = write("earlier.csv", QByteArray(4000, '#'));
        saveAs(path);
        // typeTable fills each category from both lists. Category 1 holds normal 1 and abnormal 3,
        // and category 2 holds normal 2 and abnormal 4.
        QCOMPARE(read(path), QByteArray("title,Kept\ncategory,normal,abnormal\n1,1,3\n2,2,4\n"));
        QVERIFY(!w_->tableChanged());
    }

    void openingOverAChangedTableAsksFirst_data() {
        // Each row gives the answer to the unsaved question, whether the table is then replaced,
        // and whether it was saved first.
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("replaced");
        QTest::addColumn<bool>("savedFirst");
        QTest::newRow("Cancel") << int(UnsavedChoice::Cancel) << false << false;
        QTest::newRow("Discard") << int(UnsavedChoice::Discard) << true << false;
        QTest::newRow("Save") << int(UnsavedChoice::Save) << true << true;
    }

    void openingOverAChangedTableAsksFirst() {
        QFETCH(int, answer);
        QFETCH(bool, replaced);
        QFETCH(bool, savedFirst);
        const QString other =
            write("other.csv", "title,Other\ncategory,normal,abnormal\n1,5,1\n2,1,5\n");
        const QString mine = dir_.filePath("mine.csv");
        // The test folder lives for the whole run, so a mine.csv saved by an earlier row is
        // removed first.
        QFile::remove(mine);

        // Unchanged since start: no question.
        openFrom(other);
        QCOMPARE(unsavedQuestion().asked, 0);
        // Unchanged since opened: no question either.
        openFrom(other);
        QCOMPARE(unsavedQuestion().asked, 0);

        typeTable(w_, {{"7", "8"}, {"9", "10"}, "Mine"});
        const QStringList mineTexts = fieldTexts(w_);
        unsavedQuestion().answer = UnsavedChoice(answer);
        fileDialog().savePath = mine; // where the question's Save puts the table
        openFrom(other);
        QCOMPARE(unsavedQuestion().asked, 1);
        // The title shows whether the table was replaced. Cancel keeps all of the typed table.
        QCOMPARE(fieldTexts(w_).last(), replaced ? QString("Other") : QString("Mine"));
        if (!replaced) QCOMPARE(fieldTexts(w_), mineTexts);
        // Only the Save answer writes mine.csv, and it writes the typed table into it.
        QCOMPARE(QFile::exists(mine), savedFirst);
        if (savedFirst) QVERIFY(read(mine).startsWith("title,Mine\n"));
    }

    void quittingWithAChangedTableAsksFirst() {
        typeTable(w_, {{"7", "8"}, {"9", "10"}, "Mine"});
        unsavedQuestion().answer = UnsavedChoice::Cancel;
        QEvent quit(QEvent::Quit);
        // A Quit event asks about the changed table, and Cancel keeps the window open.
        QCoreApplication::sendEvent(qApp, &quit);
        QCOMPARE(unsavedQuestion().asked, 1);
        QVERIFY(!App()->quitting);
        QVERIFY(w_->isVisible());
        // Closing the main window is quitting too.
        QVERIFY(!w_->close());
        QCOMPARE(unsavedQuestion().asked, 2);
        QVERIFY(w_->isVisible());

        // Saved, nothing stands in the way. (Quitting for real would end every later event
        // loop of this run.)
        saveAs(dir_.filePath("quit.csv"));
        // Once saved, the table may be replaced without a question, so the question count stays 2.
        QVERIFY(w_->mayReplaceTable());
        QCOMPARE(unsavedQuestion().asked, 2);
    }

    void droppingATableFileOpensIt() {
        // A file without a category header still opens. Its rows give normal counts 4, 0 and 2,
        // and the fourth field stays empty.
        const QString path = write("dropped.csv", "title,Dropped\n1,4,0\n2,0,4\n3,2,2\n");
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(path)});
        QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &data, Qt::LeftButton,
                              Qt::NoModifier);
        // The window must accept the drag of a local file before it is offered the drop.
        QCoreApplication::sendEvent(w_, &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(w_, &drop);
        // Polled, because the table may open only after queued events have run.
        QTRY_COMPARE(w_->titlefld->text(), QString("Dropped"));
        QCOMPARE(fieldTexts(w_).mid(0, 4), (QStringList{"4", "0", "2", ""}));
    }

    // Ten cases with a status and a rating look like a ten-category table read by position:
    // opened or dropped, they are refused with a pointer to Import Scores, and a header naming
    // the groups in words is read by them in any order.
    void headersAreReadByTheirWordsOrRefused() {
        // Ten rows with a status and a rating could be read as ten categories by position, which
        // is why they are refused.
        const QString cases = write("cases.csv", "truth,rating\n0,1\n1,5\n0,2\n1,6\n0,3\n1,7\n"
                                                 "0,4\n1,8\n0,5\n1,9\n");
        typeTable(w_, {{"1", "2"}, {"3", "4"}, "Kept"});
        const QStringList before = fieldTexts(w_);
        // Opening the file gives one refusal, and dropping it gives a second, so two messages are
        // expected.
        openFrom(cases);
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(cases)});
        QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &data, Qt::LeftButton,
                              Qt::NoModifier);
        QCoreApplication::sendEvent(w_, &enter);
        QDropEvent drop(QPointF(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(w_, &drop);
        QTRY_COMPARE(messages().texts.size(), 2);
        for (const QString& text : messages().texts) {
            // Both messages name the column heading "truth" and point to Import Scores.
            QVERIFY2(text.contains("truth"), qPrintable(text));
            QVERIFY2(text.contains("use File > Import Scores"), qPrintable(text));
        }
        QCOMPARE(fieldTexts(w_), before);

        messages().texts.clear();
        openFrom(
            write("swapped.csv", "Abnormal cases,Normal cases\n3,33\n2,6\n2,6\n11,11\n33,2\n"));
        QVERIFY2(messages().texts.isEmpty(), qPrintable(messages().texts.value(0)));
        QCOMPARE(fieldTexts(w_).mid(0, 5), (QStringList{"33", "6", "6", "11", "2"}));
        QCOMPARE(fieldTexts(w_).mid(10, 5), (QStringList{"3", "2", "2", "11", "33"}));
        QTest::mouseClick(w_->CalcBtn, Qt::LeftButton);
        // The area is compared to four decimal places.
        QVERIFY(qAbs(App()->area - 0.8932) < 5e-5);
    }

    void aTableNamedAtStartOpensAfterTheSplash() {
        const QString path =
            write("start.csv", "title,At start\ncategory,normal,abnormal\n1,6,1\n2,1,6\n");
        resetApplication();
        // The file is named before the main window exists, and it opens once the splash has given
        // way.
        application().openTableAfterSplash(path);
        w_ = launchToMainWindow();
        QTRY_COMPARE(w_->titlefld->text(), QString("At start"));
        QCOMPARE(fieldTexts(w_).mid(0, 2), (QStringList{"6", "1"}));
        // A table opened at start counts as unchanged.
        QVERIFY(!w_->tableChanged());
    }

    // A reader study as exported: a header, "normal"/"abnormal", decimal scores, an id first.
    void importGroupsManyDecimalScores() {
        // A fixed seed gives the same 300 cases on every run.
        std::mt19937 rng(300);
        std::normal_distribution<double> normalScore(0, 1), abnormalScore(1.2, 1);
        QByteArray text = "id,status,score\n";
        std::vector<double> normal, abnormal;
        for (int id = 1; id <= 300; ++id) {
            // Every third id is abnormal, which gives 100 abnormal and 200 normal cases.
            const bool sick = id % 3 == 0;
            // Rounding to two decimals makes the kept scores equal the scores written to the file
            // with two places.
            const double score =
                std::round((sick ? abnormalScore(rng) : normalScore(rng)) * 100) / 100;
            (sick ? abnormal : normal).push_back(score);
            text += QByteArray::number(id) + (sick ? ",abnormal," : ",normal,") +
                    QByteArray::number(score, 'f', 2) + "\n";
        }
        // The area of the ungrouped scores, formatted to four places, is what the dialog must show
        // first.
        const QString rawArea = QString::fromStdString(
            core::formatPicture(*core::mannWhitneyArea(normal, abnormal), ".####"));
        fileDialog().openPath = write("reader study.csv", text);
        QString groupedArea;
        // The dialog runner calls this function with the dialog and returns its result.
        dialogRunner().user = [&](QDialog& d) {
            auto& dlg = static_cast<ImportScoresDlg&>(d);
            // QTRY_VERIFY and QCOMPARE return with no value when they fail, which needs a void
            // function. The lambda called at once gives them one, and the runner still returns a
            // bool afterwards.
            [&] {
                QTRY_VERIFY(dlg.isReady());
                // The id comes first, so status is column 1 and score is column 2.
                QCOMPARE(dlg.StatusColumn->currentIndex(), 1);
                QCOMPARE(dlg.ScoreColumn->currentIndex(), 2);
                QCOMPARE(dlg.AbnormalValue->currentText(), QString("abnormal"));
                QCOMPARE(dlg.NormalValue->text(), QString("normal"));
                QVERIFY(dlg.HigherIsAbnormal->isChecked());
                QVERIFY(dlg.CategoryCount->isEnabled());
                QCOMPARE(dlg.CategoryCount->value(), 10);
                QCOMPARE(dlg.Categories->rowCount(), 10);
                // Choosing six categories must leave exactly six rows.
                dlg.CategoryCount->setValue(6);
                QCOMPARE(dlg.Categories->rowCount(), 6);
                QVERIFY(dlg.Areas->text().startsWith("Area of the ungrouped scores: " + rawArea));
                QVERIFY(dlg.UnreadableLines->isHidden());
                // Keeps the text after the last ": ", which is the area of the grouped scores.
                groupedArea = dlg.Areas->text().section(": ", -1);
            }();
            return true;
        };
        choose("FileImportScores");
        QCOMPARE(dialogRunner().runs, 1);
        // The title is the file name without its ending.
        QCOMPARE(w_->titlefld->text(), QString("reader study"));
        int nN = 0, nA = 0;
        for (int k = 1; k <= 10; ++k) {
            nN += w_->Normal[k]->text().toInt();
            nA += w_->Nnormal[k]->text().toInt();
        }
        QCOMPARE(nN, 200);
        QCOMPARE(nA, 100);
        // Six categories fill fields 1 to 6 and leave field 7 empty.
        QVERIFY(w_->Normal[6]->text() != "" && w_->Normal[7]->text() == "");
        QTest::mouseClick(w_->CalcBtn, Qt::LeftButton);
        // Calculate on the imported table gives the same area the dialog showed for the grouping.
        QCOMPARE(w_->AUCfld->toPlainText(), groupedArea);
    }

    // 0/1 status and ten distinct ratings, no header: one category per rating, nothing lost.
    void importTenRatingsKeepsEachRating() {
        QByteArray text;
        // Ten ratings with 46 normal and 40 abnormal cases in all, written as tab-separated lines
        // without a header.
        const int normal[] = {9, 8, 7, 6, 5, 4, 3, 2, 1, 1},
                  abnormal[] = {1, 1, 2, 2, 3, 4, 5, 6, 7, 9};
        for (int rating = 1; rating <= 10; ++rating) {
            for (int i = 0; i < normal[rating - 1]; ++i)
                text += "0\t" + QByteArray::number(rating) + "\n";
            for (int i = 0; i < abnormal[rating - 1]; ++i)
                text += "1\t" + QByteArray::number(rating) + "\n";
        }
        fileDialog().openPath = write("ratings.tsv", text);
        dialogRunner().user = [&](QDialog& d) {
            auto& dlg = static_cast<ImportScoresDlg&>(d);
            [&] {
                QTRY_VERIFY(dlg.isReady());
                QCOMPARE(dlg.AbnormalValue->currentText(), QString("1"));
                // Ten distinct ratings already fill ten categories, so the category count cannot
                // be changed.
                QVERIFY(!dlg.CategoryCount->isEnabled());
                QCOMPARE(dlg.Categories->rowCount(), 10);
                // The third row's column 1 holds the rating 3.
                QCOMPARE(dlg.Categories->item(2, 1)->text(), QString("3"));
                const QStringList areas =
                    dlg.Areas->text().split(QRegularExpression(":\\s+| {2,}"));
                QCOMPARE(areas.value(1), areas.value(3)); // grouping by value costs nothing
            }();
            return true;
        };
        choose("FileImportScores");
        for (int k = 1; k <= 10; ++k) {
            QCOMPARE(w_->Normal[k]->text().toInt(), normal[k - 1]);
            QCOMPARE(w_->Nnormal[k]->text().toInt(), abnormal[k - 1]);
        }
        QCOMPARE(w_->titlefld->text(), QString("ratings"));
    }

    void importListsBrokenLinesAndCanBeCancelled() {
        fileDialog().openPath = write("broken.csv", "truth,rating\nnormal,1\nabnormal,3\nnormal,\n"
                                                    "abnormal,2\nNA,2\nnormal,2\nabnormal,x\n");
        typeTable(w_, {{"1", "2"}, {"3", "4"}, "Kept"});
        const QStringList before = fieldTexts(w_);
        dialogRunner().user = [&](QDialog& d) {
            auto& dlg = static_cast<ImportScoresDlg&>(d);
            [&] {
                QTRY_VERIFY(dlg.isReady());
                QCOMPARE(dlg.Unreadable->text(),
                         QString("4 cases read. 3 lines are left out (1 with no score, 1 with "
                                 "no status, 1 with a score that is not a number):"));
                QCOMPARE(
                    dlg.UnreadableLines->toPlainText(),
                    QString("line 4: no score\nline 6: no status\nline 8: \"x\" is not a number"));
                QCOMPARE(dlg.Buttons->button(QDialogButtonBox::Ok)->text(),
                         QString("&Accept Without Them"));
            }();
            // Returning false cancels the dialog. The typed table stays, and no unsaved question
            // is asked.
            return false; // Cancel
        };
        choose("FileImportScores");
        QCOMPARE(fieldTexts(w_), before);
        QCOMPARE(unsavedQuestion().asked, 0);

        dialogRunner().user = acceptImportWhenRead;
        choose("FileImportScores");
        // The accepted import replaces the typed table, so the question is asked once.
        QCOMPARE(unsavedQuestion().asked, 1); // the typed table was about to go
        // The three distinct scores 1, 2 and 3 become categories: normal counts 1, 1, 0 and
        // abnormal counts 0, 1, 1.
        QCOMPARE(fieldTexts(w_).mid(0, 4), (QStringList{"1", "1", "0", ""}));
        QCOMPARE(fieldTexts(w_).mid(10, 3), (QStringList{"0", "1", "1"}));
    }

    void importRefusesCategoriesTooFullForAField() {
        QByteArray text = "status,score\n";
        // Ten thousand normal cases share the score 0, one more than a count field takes.
        for (int i = 0; i < 10000; ++i)
            text += "normal,0\n";
        for (int score = 1; score <= 12; ++score)
            text += "abnormal," + QByteArray::number(score) + "\n";
        fileDialog().openPath = write("crowded.csv", text);
        dialogRunner().user = [&](QDialog& d) {
            auto& dlg = static_cast<ImportScoresDlg&>(d);
            [&] {
                QTRY_VERIFY(dlg.isReady());
                // With five categories, category 1 holds all 10,000 normal cases, so OK is
                // disabled.
                dlg.CategoryCount->setValue(5);
                QVERIFY(dlg.TooFull->isVisibleTo(&dlg));
                QCOMPARE(dlg.TooFull->text(),
                         QString("Category 1 holds more than 9,999 cases of one group, more than "
                                 "a count field can take. Choose more categories."));
                QVERIFY(!dlg.Buttons->button(QDialogButtonBox::Ok)->isEnabled());
                // At ten categories no cut can help: Accept takes the scores alone.
                dlg.CategoryCount->setValue(10);
                QVERIFY2(dlg.TooFull->text().endsWith(
                             "This table cannot hold these cases. Accept analyses the scores as "
                             "they are, without a table: Details and Graph show them."),
                         qPrintable(dlg.TooFull->text()));
                QVERIFY(dlg.Buttons->button(QDialogButtonBox::Ok)->isEnabled());
                QVERIFY(!dlg.fitsTable());
            }();
            return false;
        };
        choose("FileImportScores");
        QCOMPARE(dialogRunner().runs, 1);
        // The dialog was cancelled, so all 21 fields stay empty.
        QCOMPARE(fieldTexts(w_), QStringList(21, QString()));
    }

    // The scores each category spans stay with an imported table: saved beside the counts,
    // back when it is opened, and dropped once a count is changed.
    void importedRangesAreSavedAndReopened() {
        // Four distinct scores, 0.25, 0.5, 1.5 and 2.5, give four categories. Each category's
        // range starts and ends at its own score.
        fileDialog().openPath =
            write("ranges.csv", "status,score\n0,0.5\n0,1.5\n1,1.5\n1,2.5\n0,0.25\n");
        dialogRunner().user = acceptImportWhenRead;
        choose("FileImportScores");
        const QString saved = dir_.filePath("with ranges.csv");
        saveAs(saved);
        QFile file(saved);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // A table from an import is saved with two more columns, from and to, after the counts.
        QCOMPARE(QString::fromUtf8(file.readAll()),
                 QString("title,ranges\ncategory,normal,abnormal,from,to\n1,1,0,0.25,0.25\n"
                         "2,1,0,0.5,0.5\n3,1,1,1.5,1.5\n4,0,1,2.5,2.5\n"));
        file.close();
        QTest::mouseClick(w_->ClearBtn, Qt::LeftButton);
        openFrom(saved);
        QCOMPARE(w_->Normal[3]->text(), QString("1"));
        saveAs(dir_.filePath("again.csv"));
        QFile again(dir_.filePath("again.csv"));
        QVERIFY(again.open(QIODevice::ReadOnly));
        // The ranges survive reopening and saving again.
        QVERIFY(again.readAll().contains(",from,to\n"));
        // Typing a count drops the ranges, so the next save has no from column.
        QTest::keyClicks(w_->Normal[4], "2");
        saveAs(dir_.filePath("edited.csv"));
        QFile edited(dir_.filePath("edited.csv"));
        QVERIFY(edited.open(QIODevice::ReadOnly));
        QVERIFY(!edited.readAll().contains("from"));
    }

    // The import dialog by keyboard alone: Tab goes through every control once, the preview
    // being one stop, to Accept; a coding it cannot tell is asked, and remembered for files
    // with the same header.
    void importByTabAloneAndRememberedChoices() {
        const QString path = write("coded.csv", "group,score\nA,1\nB,2\nA,3\nB,4\nA,2\nB,5\n");
        {
            // Built directly and shown without the dialog runner. The block destroys it before the
            // second dialog is built.
            ImportScoresDlg dialog(path, w_);
            dialog.show();
            QVERIFY(QTest::qWaitForWindowActive(&dialog));
            QTRY_VERIFY(dialog.isReady());
            // An index of -1 means no abnormal value is chosen yet, so the dialog asks and OK is
            // disabled.
            QCOMPARE(dialog.AbnormalValue->currentIndex(), -1);
            QVERIFY(dialog.Question->text().contains("Which status marks the abnormal cases"));
            QVERIFY(!dialog.Buttons->button(QDialogButtonBox::Ok)->isEnabled());
            dialog.AbnormalValue->setCurrentText("B");
            QTRY_VERIFY(dialog.isReady() &&
                        dialog.Buttons->button(QDialogButtonBox::Ok)->isEnabled());
            // Choosing B as abnormal makes A the normal value.
            QCOMPARE(dialog.NormalValue->text(), QString("A"));

            dialog.Preview->setFocus();
            QList<QWidget*> visited{dialog.Preview};
            // Presses Tab at most twelve times, stopping once OK has the focus. The bound keeps
            // the loop from running forever if OK is never reached.
            for (int i = 0; i < 12 && QApplication::focusWidget() !=
                                          dialog.Buttons->button(QDialogButtonBox::Ok);
                 ++i) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                visited << QApplication::focusWidget();
            }
            // The preview is one Tab stop and is visited only once.
            QCOMPARE(visited.count(dialog.Preview), 1);
            for (QWidget* control : {static_cast<QWidget*>(dialog.StatusColumn),
                                     static_cast<QWidget*>(dialog.AbnormalValue),
                                     static_cast<QWidget*>(dialog.ScoreColumn),
                                     static_cast<QWidget*>(dialog.HigherIsAbnormal)})
                QVERIFY2(visited.contains(control), qPrintable(control->objectName()));
            QCOMPARE(QApplication::focusWidget(), dialog.Buttons->button(QDialogButtonBox::Ok));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
        }
        // The later file has the same header, so B is chosen at once and the question stays
        // hidden.
        ImportScoresDlg again(write("coded later.csv", "group,score\nB,9\nA,1\nB,8\n"), w_);
        QTRY_VERIFY(again.isReady());
        QCOMPARE(again.AbnormalValue->currentText(), QString("B"));
        QVERIFY(again.Question->isHidden());
    }

    // What is not a file of a table's size is refused at once, by name, as a table and as
    // scores, and the fields stay as they were.
    void notAFileIsRefusedAtOnce() {
        const QString fifo = dir_.filePath("pipe");
        // Creates a named pipe, readable by the owner only.
        QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
        // 2 << 20 is 2,097,152 newlines after two short lines, which is over one megabyte.
        const QString big =
            write("big.csv", "normal,1,2,3\nabnormal,3,2,1\n" + QByteArray(2 << 20, '\n'));
        const std::pair<QString, QString> cases[] = {
            {"/dev/zero", "it is a device, not a file"},
            {fifo, "it is a named pipe (FIFO), not a file"},
            {dir_.path(), "it is a folder, not a file"},
            {big, "it is larger than 1 MB, too large for a table of counts"},
        };
        typeTable(w_, {{"1", "2"}, {"3", "4"}, "Kept"});
        const QStringList before = fieldTexts(w_);
        // Each path is refused with a message naming why, and the fields stay as they were.
        for (const auto& [path, why] : cases) {
            messages().texts.clear();
            openFrom(path);
            QCOMPARE(messages().texts.size(), 1);
            QVERIFY2(messages().texts[0].contains(why), qPrintable(messages().texts[0]));
            QCOMPARE(fieldTexts(w_), before);
        }
        // The large file is not tried here. The three other paths are refused before the import
        // dialog runs, so the run count stays 0.
        for (const QString& path : {QString("/dev/zero"), fifo, dir_.path()}) {
            messages().texts.clear();
            dialogRunner().runs = 0;
            fileDialog().openPath = path;
            choose("FileImportScores");
            QCOMPARE(dialogRunner().runs, 0);
            QCOMPARE(messages().texts.size(), 1);
            QVERIFY(messages().texts[0].startsWith("Cannot open"));
        }
        // A file of cases opened as a table points to Import Scores.
        messages().texts.clear();
        openFrom(write("cases.csv", "status,score\n1,0.5\n0,0.25\n"));
        QVERIFY2(messages().texts.value(0).contains("use File > Import Scores"),
                 qPrintable(messages().texts.value(0)));
    }

    // More cases of a group than ten fields hold: said at once, no grouping tried; Accept takes
    // the scores alone while both groups have cases.
    void importOfMoreCasesThanTenFieldsHold() {
        // Runs twice: once with two abnormal cases that have scores, and once with two that have
        // none.
        for (const bool abnormalCases : {true, false}) {
            QByteArray text = "status,score\n";
            // A hundred thousand normal cases with scores from 0 to 976.
            for (int i = 0; i < 100000; ++i)
                text += "0," + QByteArray::number(i % 977) + "\n";
            // Without a score, the abnormal lines are left out and leave no analysis.
            text += abnormalCases ? "1,5\n1,7\n" : "1,\n1,\n";
            ImportScoresDlg dialog(write("many.csv", text), w_);
            // Reading a file this large may take a while, so the wait is up to 20 seconds.
            QTRY_VERIFY_WITH_TIMEOUT(dialog.isReady(), 20000);
            QVERIFY(dialog.TooFull->isVisibleTo(&dialog));
            QVERIFY(
                dialog.TooFull->text().startsWith("There are more than 99990 cases of one group"));
            QCOMPARE(dialog.TooFull->text().contains("Accept analyses the scores as they are"),
                     abnormalCases);
            QCOMPARE(dialog.Categories->rowCount(), 0);
            QVERIFY(!dialog.fitsTable());
            QCOMPARE(dialog.Buttons->button(QDialogButtonBox::Ok)->isEnabled(), abnormalCases);
            // With scores for the abnormal lines, all 100,002 lines are read. Without scores,
            // those two lines are left out.
            QCOMPARE(dialog.Unreadable->text().startsWith("All 100002 cases read."), abnormalCases);
        }
    }

    // Scores too many for the count fields are analysed without a table: the fields stay
    // empty with a note why, Details shows the scores' part and the Graph their curve, until a
    // Clear (or Undo of it) or a typed count.
    void scoresTooManyForTheTableAreAnalysedWithoutIt() {
        // 100,000 normal cases with scores 0..4, and 50 abnormal, half at 3 and half at 5: the
        // curve runs (0, .5), (.2, .5), (.4, 1), and the area is .5 + .5 * (.6 + .2 / 2) = .85.
        QByteArray text = "status,score\n";
        // Scores cycle through 0 to 4, so each score holds 20,000 normal cases.
        for (int i = 0; i < 100000; ++i)
            text += "normal," + QByteArray::number(i % 5) + "\n";
        for (int i = 0; i < 50; ++i)
            text += i % 2 ? "abnormal,3\n" : "abnormal,5\n";
        fileDialog().openPath = write("marker.csv", text);
        // Waits up to 20 seconds for the dialog, then accepts only if OK is enabled. If it is not,
        // the runner returns false, which cancels the dialog.
        dialogRunner().user = [](QDialog& d) {
            auto& dialog = static_cast<ImportScoresDlg&>(d);
            if (!QTest::qWaitFor([&] { return dialog.isReady(); }, 20000)) return false;
            return dialog.Buttons->button(QDialogButtonBox::Ok)->isEnabled();
        };
        choose("FileImportScores");
        // The 20 count fields stay empty, and the title is the file name "marker".
        QCOMPARE(fieldTexts(w_), QStringList(20, QString()) << "marker");
        QVERIFY(w_->ScoresNote->isVisibleTo(w_));
        QCOMPARE(w_->ScoresNote->text(),
                 QString("The 100,000 normal and 50 abnormal cases of \u201cmarker.csv\u201d are "
                         "too many for the count fields (9,999 each), so the table stays empty: "
                         "Details and Graph show their analysis."));
        // The note sits where the totals would, inside the window, over no other control.
        QVERIFY(w_->centralWidget()->rect().contains(w_->ScoresNote->geometry()));
        // The note lies inside the central widget and does not overlap the title field.
        QVERIFY(!w_->ScoresNote->geometry().intersects(w_->titlefld->geometry()));
        QVERIFY(App()->menu().item("DetailsMenuItem")->isEnabled());

        App()->menu().item("DetailsMenuItem")->trigger();
        auto* details = static_cast<DetailsWnd*>(App()->existing(WindowKind::Details));
        QVERIFY(details);
        const auto scoresText = [&] { return details->ScoresFld->text(); };
        QVERIFY2(scoresText().contains("The raw scores, ungrouped") &&
                     scoresText().contains(".8500"),
                 qPrintable(scoresText()));
        QVERIFY(details->ThresholdTable->isVisibleTo(details));
        // The threshold table has six rows.
        QCOMPARE(details->ThresholdTable->rowCount(), 6);
        // There is no grouped table, so the heading for the grouped part stays hidden.
        QVERIFY(!details->findChild<QLabel*>("GroupedHeading")->isVisibleTo(details));
        QVERIFY(details->DetailsPlot->isVisibleTo(details));
        QVERIFY(!details->DetailsPlot->ungrouped().empty());
        // Copy puts the analysis on the clipboard as tab-separated lines that start with the two
        // group sizes.
        details->CopyBtn->click();
        QVERIFY2(clipboard().text.startsWith("n_normal\t100000\nn_abnormal\t50\n"),
                 qPrintable(clipboard().text.left(80)));
        // Its figure for a paper, with the scores' area in the key.
        QVERIFY(details->FigureBtn->isEnabled());
        QTest::mouseClick(details->FigureBtn, Qt::LeftButton);
        auto* figure = static_cast<FigureWnd*>(App()->existing(WindowKind::Figure));
        QVERIFY(figure && figure->FigurePlot->isVisibleTo(figure));
        QVERIFY(!figure->NoteFld->isVisibleTo(figure));
        // The figure's SVG drawing includes the area of the scores.
        const QByteArray drawing = platform::figureSvg(figure->FigurePlot->figure());
        QVERIFY2(drawing.contains(".8500"), drawing.left(2000).constData());

        // The Graph draws the scores' curve: black along (0, .5) to (.2, .5), where the graph of
        // no analysis is white.
        QTest::mouseClick(w_->GraphBtn, Qt::LeftButton);
        QVERIFY(messages().texts.isEmpty());
        auto* graph = static_cast<GraphWnd*>(App()->existing(WindowKind::Graph));
        QVERIFY(graph);
        const QImage drawn = graph->roccanvas->backdrop();
        const QImage none = graph::graphPicture(graph::graphData({}, pictures::tpr(), {}));
        // The row one pixel below the graph's y for 0.5 lies on the curve's first flat stretch.
        const int onCurve = graph::pointY(0.5) + 1;
        QCOMPARE(drawn.pixelColor(140, onCurve), QColor(Qt::black));
        QCOMPARE(none.pixelColor(140, onCurve), QColor(Qt::white));
        // The whole drawing equals the graph built from the imported scores' analysis.
        QCOMPARE(drawn, graph::graphPicture(graph::scoresGraphData(App()->importedScores->analysis,
                                                                   pictures::tpr(), {})));
        QCOMPARE(graph::scoresGraphData(App()->importedScores->analysis, {}, {}).area, 0.85);
        // Printed as a table's graph is, its table of counts empty as the main window's is.
        const std::size_t pages = printer().pages.size();
        // Printing adds exactly one page and shows no message.
        QTest::mouseClick(graph->PrintBtn, Qt::LeftButton);
        QCOMPARE(printer().pages.size(), pages + 1);
        QVERIFY(messages().texts.isEmpty() && graph->kept());

        // Clear drops them, and its Undo brings them back.
        QTest::mouseClick(w_->ClearBtn, Qt::LeftButton);
        // Clear drops the imported scores together with the note, the Details text, the Copy
        // button, the figure and the Details item.
        QVERIFY(!App()->importedScores);
        QVERIFY(!w_->ScoresNote->isVisibleTo(w_));
        QVERIFY(!details->ScoresFld->isVisibleTo(details));
        QVERIFY(!details->CopyBtn->isEnabled());
        QVERIFY(figure->NoteFld->isVisibleTo(figure) && !figure->SaveBtn->isEnabled());
        QVERIFY(!App()->menu().item("DetailsMenuItem")->isEnabled());
        // Undo of the Clear brings back the scores and the Details text.
        w_->windowUndo();
        QVERIFY(w_->ScoresNote->isVisibleTo(w_));
        QVERIFY(scoresText().contains(".8500"));
        // A typed count starts a table of the user's own: the scores go, and the next Calculate
        // says why in their place.
        QTest::keyClicks(w_->Normal[1], "4");
        QVERIFY(!App()->importedScores);
        QVERIFY(!w_->ScoresNote->isVisibleTo(w_));
        QVERIFY(!details->ScoresFld->isVisibleTo(details));
        for (int k = 2; k <= 3; ++k)
            QTest::keyClicks(w_->Normal[k], "4");
        for (int k = 1; k <= 3; ++k)
            QTest::keyClicks(w_->Nnormal[k], QString::number(k));
        // After the scores were dropped, Calculate explains in Details why they are gone.
        QTest::mouseClick(w_->CalcBtn, Qt::LeftButton);
        QVERIFY2(scoresText().contains("A count was typed after the import of scores too many"),
                 qPrintable(scoresText()));
    }

    // Open and Import replace the table: the totals of the last Calculate, which belong to the
    // table before, go as Clear takes them.
    void openAndImportHideTheLastTotals() {
        const QString table =
            write("other table.csv", "title,Other\ncategory,normal,abnormal\n1,5,1\n2,1,5\n");
        const QString scores = write("other scores.csv", "status,score\n0,1\n1,2\n0,2\n1,3\n");
        for (const bool importing : {false, true}) {
            typeTable(w_, {{"5", "1", "2"}, {"1", "5", "7"}, "Typed"});
            QTest::mouseClick(w_->CalcBtn, Qt::LeftButton);
            // Calculate shows the totals, including the third column total.
            QVERIFY(w_->total->isVisible() && w_->Col[3]->isVisible());
            if (importing) {
                fileDialog().openPath = scores;
                dialogRunner().user = acceptImportWhenRead;
                choose("FileImportScores");
            } else {
                openFrom(table);
            }
            QVERIFY(fieldTexts(w_) != QStringList(21, QString()));
            // After Open or Import, every total from the earlier Calculate is hidden.
            for (QLineEdit* total :
                 {w_->Row1, w_->Row2, w_->total, w_->Col[1], w_->Col[2], w_->Col[3]})
                QVERIFY2(total->isHidden(), qPrintable(total->objectName()));
        }
    }

    // A title longer than the field holds is kept whole with the table and written back whole;
    // the window says the field shows only its start.
    void aLongTitleIsKeptWholeAndSaidToBeCut() {
        const QString title =
            "Reader study 2024: chest CT read by three readers and by consensus of 412 cases";
        // The title is longer than the field's maximum length.
        QVERIFY(title.size() > w_->titlefld->maxLength());
        const QByteArray rest = "category,normal,abnormal\n1,5,1\n2,1,5\n";
        const QString path = write("long title.csv", "title," + title.toUtf8() + "\n" + rest);
        QToolTip::hideText();
        openFrom(path);
        // The field shows the first maxLength characters, and a tooltip says the whole title is
        // kept.
        QCOMPARE(w_->titlefld->text(), title.left(w_->titlefld->maxLength()));
        QVERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), QString("The title field shows only the start of this "
                                           "table's title; the whole title is kept and saved "
                                           "with the table."));
        // Opening the file leaves the table unchanged, even though the field shows less than the
        // whole title.
        QVERIFY(!w_->tableChanged());

        // A count edited and saved into the table's own file: the title goes back whole.
        QTest::keyClicks(w_->Normal[2], "0");
        // Normal count 2 becomes "10", and Ctrl+S writes the whole title back into the file.
        QTest::keyClick(w_, Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(read(path), "title," + title.toUtf8() + "\n" +
                                 QByteArray("category,normal,abnormal\n1,5,1\n2,10,5\n"));
        saveAs(dir_.filePath("long title copy.csv"));
        QVERIFY(read(dir_.filePath("long title copy.csv")).startsWith("title," + title.toUtf8()));

        // Undo of a Clear brings the whole title back too.
        QTest::mouseClick(w_->ClearBtn, Qt::LeftButton);
        // Undo of the Clear brings back the whole title, not only what the field shows.
        App()->menu().item("EditUndo")->trigger();
        saveAs(dir_.filePath("after undo.csv"));
        QVERIFY(read(dir_.filePath("after undo.csv")).startsWith("title," + title.toUtf8()));

        // An edit of the title is the user's new title, as the field shows it.
        QTest::keyClick(w_->titlefld, Qt::Key_Backspace);
        saveAs(dir_.filePath("edited title.csv"));
        QVERIFY(
            read(dir_.filePath("edited title.csv"))
                .startsWith("title," + title.left(w_->titlefld->maxLength() - 1).toUtf8() + "\n"));
    }

    // After Import the table has no file of its own: Save proposes "<name> table.csv", never
    // the file the scores came from, and the real dialog, given that file's name without its
    // ending, asks about it by its full name and says the scores came from it.
    void saveAfterImportNeverProposesTheScoresFile() {
        const QByteArray raw = "status,score\n0,1\n1,2\n0,2\n1,3\n0,1.5\n";
        // The scores file keeps these bytes, and the test checks at the end that they are
        // unchanged.
        const QString scores = write("clean.csv", raw);
        fileDialog().openPath = scores;
        dialogRunner().user = acceptImportWhenRead;
        choose("FileImportScores");
        QCOMPARE(w_->titlefld->text(), QString("clean"));
        fileDialog().savePath.reset();
        QTest::keyClick(w_, Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(fileDialog().saved, 1);
        // After an import, Save proposes the file name plus " table.csv" in the same folder.
        QCOMPARE(fileDialog().proposed, dir_.filePath("clean table.csv"));

        // Swaps in the Qt file dialog and keeps the scripted one, which is put back after the
        // keystroke.
        auto scripted = std::exchange(App()->services.fileDialog, platform::qtFileDialog());
        QString proposed, question;
        bool stillOpenAfterNo = false;
        // Each zero-delay timer runs inside the modal loop that is open at that moment. The first
        // acts inside the file dialog, reads the proposed path, queues the next step, then types
        // "clean" and accepts.
        QTimer::singleShot(0, [&] {
            auto* files = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            QVERIFY(files);
            proposed = QDir(files->directory())
                           .filePath(files->findChild<QLineEdit*>("fileNameEdit")->text());
            QTimer::singleShot(0, [&, files] {
                // Accepting "clean" without an ending names the scores file, so a question box
                // asks about replacing it, with No as the default button.
                auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                QVERIFY(box);
                question = box->text();
                QCOMPARE(box->defaultButton(), box->button(QMessageBox::No));
                box->button(QMessageBox::No)->click();
                QTimer::singleShot(0, [&, files] {
                    // Answering No leaves the file dialog open. It is then rejected, so nothing is
                    // saved.
                    stillOpenAfterNo = files->isVisible();
                    files->reject();
                });
            });
            files->findChild<QLineEdit*>("fileNameEdit")->setText("clean");
            static_cast<QDialog*>(files)->accept();
        });
        QTest::keyClick(w_, Qt::Key_S, Qt::ControlModifier);
        App()->services.fileDialog = std::move(scripted);
        QCOMPARE(proposed, dir_.filePath("clean table.csv"));
        QCOMPARE(question, QString("clean.csv already exists, and Dalvira read the scores from "
                                   "it.\nDo you want to replace it?"));
        QVERIFY(stillOpenAfterNo);
        QCOMPARE(read(scores), raw);
        // The table still has no file and is still unsaved.
        QVERIFY(w_->tableFile().isEmpty());
        QVERIFY(w_->tableChanged());
    }

    // A remembered choice is put forward only for a file with the same columns whose status
    // column holds the same values, and it is said to be remembered, in the dialog and in
    // Details: it never turns an analysis over unsaid.
    void rememberedChoicesAreProposedAndNamed() {
        const QString first =
            write("first reading.csv", "diagnosis,reading\n0,1\n1,2\n0,2\n1,3\n0,1\n");
        fileDialog().openPath = first;
        dialogRunner().user = [](QDialog& d) {
            auto& dlg = static_cast<ImportScoresDlg&>(d);
            bool fine = false;
            [&] {
                QTRY_VERIFY(dlg.isReady());
                QVERIFY(dlg.HigherIsAbnormal->isChecked());
                QVERIFY(dlg.Remembered->isHidden());
                // Unchecking the direction and accepting makes the import remember that higher
                // scores are more normal for these columns.
                dlg.HigherIsAbnormal->setChecked(false);
                QTRY_VERIFY(dlg.isReady() &&
                            dlg.Buttons->button(QDialogButtonBox::Ok)->isEnabled());
                dlg.Buttons->button(QDialogButtonBox::Ok)->click(); // as the user accepts
                fine = dlg.result() == QDialog::Accepted;
            }();
            return fine;
        };
        choose("FileImportScores");
        QCOMPARE(w_->titlefld->text(), QString("first reading"));

        // Calculates, opens Details and returns the text of its scores field. The text is empty if
        // no Details window exists.
        const auto sourceLines = [this] {
            QTest::mouseClick(w_->CalcBtn, Qt::LeftButton);
            App()->menu().item("DetailsMenuItem")->trigger();
            auto* details = App()->existing(WindowKind::Details);
            return details ? child<QLabel>(details, "ScoresFld")->text() : QString();
        };
        // Builds a runner that checks the proposed direction and the remembered note, then clicks
        // OK. An empty note means the note must be hidden.
        const auto expectDirection = [](bool higherIsAbnormal, const QString& note) {
            return [=](QDialog& d) {
                auto& dlg = static_cast<ImportScoresDlg&>(d);
                bool fine = false;
                [&] {
                    QTRY_VERIFY(dlg.isReady() &&
                                dlg.Buttons->button(QDialogButtonBox::Ok)->isEnabled());
                    QCOMPARE(dlg.HigherIsAbnormal->isChecked(), higherIsAbnormal);
                    QCOMPARE(dlg.Remembered->isVisibleTo(&dlg), !note.isEmpty());
                    if (!note.isEmpty()) QCOMPARE(dlg.Remembered->text(), note);
                    dlg.Buttons->button(QDialogButtonBox::Ok)->click();
                    fine = dlg.result() == QDialog::Accepted;
                }();
                return fine;
            };
        };
        // The same columns and status values: put forward, and said to be remembered.
        fileDialog().openPath =
            write("second reading.csv", "diagnosis,reading\n0,1\n0,2\n1,4\n1,5\n0,3\n1,2\n");
        dialogRunner().user = expectDirection(
            false, "Remembered from an earlier import of a file with these columns, not read "
                   "from this one: higher scores are more normal. Change it above if this "
                   "file differs.");
        choose("FileImportScores");
        // The run count includes the first import, which makes 2.
        QCOMPARE(dialogRunner().runs, 2);
        QString lines = sourceLines();
        QVERIFY2(lines.contains("more normal (remembered)"), qPrintable(lines));
        QVERIFY2(!lines.contains("(given)"), qPrintable(lines));

        // The same columns, other status values: nothing remembered applies.
        fileDialog().openPath =
            write("third reading.csv", "diagnosis,reading\nneg,1\nneg,2\npos,4\npos,5\nneg,3\n");
        dialogRunner().user = expectDirection(true, {});
        choose("FileImportScores");
        QCOMPARE(dialogRunner().runs, 3);
        lines = sourceLines();
        QVERIFY2(lines.contains("more abnormal (the usual direction)"), qPrintable(lines));
    }

    // The real dialogs, offscreen, answered as a user would once they are up.
    void theRealDialogsAnswerForTheUser() {
        auto dialogs = platform::qtFileDialog();
        // Runs inside the save dialog's modal loop, and chooses a name typed without an ending.
        QTimer::singleShot(0, [] {
            auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            QVERIFY(d);
            QCOMPARE(d->objectName(), QString("SaveFileDialog"));
            d->selectFile("typed without ending");
            static_cast<QDialog*>(d)->accept();
        });
        const auto saved =
            dialogs->save(w_, "Save Table", dir_.filePath("Proposed.csv"), "Tables (*.csv)");
        // The file dialog adds ".csv" to a name typed without an ending.
        QCOMPARE(saved.value_or(QString()), dir_.filePath("typed without ending.csv"));

        auto question = platform::qtUnsavedQuestion();
        QTimer::singleShot(0, [] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            // The real question box offers Save, Cancel and Discard. Clicking Discard makes ask()
            // return Discard.
            QVERIFY(box->button(QMessageBox::Save) && box->button(QMessageBox::Cancel));
            box->button(QMessageBox::Discard)->click();
        });
        QCOMPARE(question->ask(w_, "Save it?"), UnsavedChoice::Discard);

        ImportScoresDlg dialog(write("tiny.csv", "status,score\n0,1\n1,2\n"), w_);
        // Runs once run() has started the import dialog's modal loop. The dialog must be the
        // active modal widget, and it is accepted once ready.
        QTimer::singleShot(0, [&dialog] {
            QCOMPARE(QApplication::activeModalWidget(), &dialog);
            QTRY_VERIFY(dialog.isReady());
            dialog.Buttons->button(QDialogButtonBox::Ok)->click();
        });
        // run() returns true when the dialog is accepted.
        QVERIFY(platform::qtDialogRunner()->run(dialog));
    }
};

int main(int argc, char** argv) {
    // Remembered folders go to a settings folder of this run's own, never the user's.
    QTemporaryDir config;
    // Settings read XDG_CONFIG_HOME, so it is set before the application is built. The temporary
    // folder is removed when main returns.
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    dalvira::test::TestApp testApp(argc, argv);
    TableFilesTest tc;
    // Runs every test slot of TableFilesTest and returns the number of failures.
    return QTest::qExec(&tc, argc, argv);
}

#include "table_files_test.moc"
