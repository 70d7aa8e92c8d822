/*
 * Checks the Description window against the text it shows and against the numbers the program
 * computes from that text. Before each slot, init launches a fresh main window, and open() brings
 * up Description through its "?" button. The slots then check the document's line layout,
 * recompute the three tables with core::calculate, binormal fitting and category pooling, and
 * drive the window by mouse, keyboard, menus and printing. The helpers in the anonymous namespace
 * cut a table out of the split lines, parse its rows and turn them into counts. Printing goes
 * either through the scripted printer() or through a PdfFilePrinter swapped into App()->services
 * and then restored, and its file is read back with pdfinfo and pdftotext.
 */
#include "support/test_app.h"

#include "core/stats/binormal_fit.h"
#include "core/stats/calculate.h"
#include "core/stats/table_area.h"
#include "core/text/number_text.h"
#include "ui/common/app_context.h"
#include "ui/common/menu.h"
#include "ui/info/about_wnd.h"
#include "ui/info/description_wnd.h"
#include "ui/main/control_wnd.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

using namespace dalvira;
using namespace dalvira::test;

namespace {

// Renders a number as the program's own output does, through core::formatPicture with a picture
// such as ".0000" or "#0.00", so that figures compare as text.
QString shown(double value, const char* pattern) {
    return QString::fromStdString(core::formatPicture(value, pattern));
}

// The lines of a table: from its label to its foot line.
QStringList tableLines(const QStringList& lines, const QString& label) {
    // A table is laid out as its label, one line, a rule, the column heads, a rule, the rows, a
    // closing rule and one foot line. The search for the closing rule starts at the first row
    // (label + 5), so the header rules are not taken for it; the label must be present.
    const qsizetype start = lines.indexOf(label);
    qsizetype end = start + 5;
    while (end < lines.size() && !lines[end].startsWith("-----"))
        ++end;
    return lines.mid(start, end - start + 2);
}

QList<QRegularExpressionMatch> rowsOf(const QStringList& table, const QString& pattern) {
    QList<QRegularExpressionMatch> rows;
    const QRegularExpression row(pattern);
    // Only lines between the header's second rule and the closing rule are tried (index 5 up to
    // size - 3); lines the pattern does not match are dropped silently.
    for (qsizetype i = 5; i < table.size() - 2; ++i) {
        const auto match = row.match(table[i]);
        if (match.hasMatch()) rows << match;
    }
    return rows;
}

// A table's rows as Calculate's field texts and as category counts.
struct TableCounts {
    core::CountTexts texts;
    core::CategoryTable counts;
};
// The two group numbers say which capture holds each group, since the tables put the groups in
// different columns.
TableCounts countsOf(const QList<QRegularExpressionMatch>& rows, int normalGroup,
                     int abnormalGroup) {
    TableCounts table;
    for (int k = 1; k <= int(rows.size()); ++k) {
        const QString normal = rows[k - 1].captured(normalGroup);
        const QString abnormal = rows[k - 1].captured(abnormalGroup);
        // The texts are keyed from 1, one per category as Calculate's fields are numbered, while
        // the counts are plain vectors in row order; the callers' patterns capture only digits
        // here, so toLongLong reads each count.
        table.texts.normal[k] = normal.toStdString();
        table.texts.abnormal[k] = abnormal.toStdString();
        table.counts.normal.push_back(normal.toLongLong());
        table.counts.abnormal.push_back(abnormal.toLongLong());
    }
    return table;
}

// Where the printout of the window's text breaks pages, as printing lays it out.
std::vector<PrintBlock> printedBlocks(DescriptionWnd* window) {
    // A clone, so that setting a width does not lay out again the text on screen; 492 and 600 are
    // the width and page height handed to printBlocks.
    std::unique_ptr<QTextDocument> copy(window->DescribeFld2->document()->clone());
    copy->setTextWidth(492);
    return printBlocks(*copy, 600);
}

bool hasInk(const QImage& page) {
    // Looks at every second pixel in each direction, a quarter of them, and takes any pixel with a
    // gray level below 128 as printed.
    for (int y = 0; y < page.height(); y += 2)
        for (int x = 0; x < page.width(); x += 2)
            if (qGray(page.pixel(x, y)) < 128) return true;
    return false;
}

QString run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    // waitForFinished uses Qt's default timeout of 30 seconds; only standard output is returned,
    // so a program that fails or is missing gives an empty string.
    process.waitForFinished();
    return QString::fromUtf8(process.readAllStandardOutput());
}

} // namespace

class DescriptionTest : public QObject {
    Q_OBJECT

    const QString text = DescriptionWnd::documentText();
    // Split on CRLF, the document's line ending; with the 151 pairs checked below this gives 152
    // entries.
    const QStringList lines = text.split("\r\n");
    // Set anew by init before each slot.
    ControlWnd* main = nullptr;

    DescriptionWnd* open() {
        QTest::mousePress(main->Qbtn, Qt::LeftButton);
        QTest::mouseRelease(main->Qbtn, Qt::LeftButton);
        // The window is looked up in App() rather than taken from the button, so repeated calls
        // show whether the same instance came back.
        return static_cast<DescriptionWnd*>(App()->existing(WindowKind::Description));
    }

private slots:
    void init() {
        main = launchToMainWindow();
        QVERIFY(main->isActiveWindow());
    }

    void documentShape() {
        // The exact size pins the document, and 151 CRLF pairs with just as many lone \n and \r
        // mean every line feed and carriage return belongs to a pair.
        QCOMPARE(text.size(), 19053);
        QCOMPARE(text.count("\r\n"), 151);
        QCOMPARE(text.count('\n'), 151); // no bare line feeds
        QCOMPARE(text.count('\r'), 151);
        QVERIFY(!text.contains('\t'));
        // Only ASCII characters, checked one by one.
        for (QChar c : text)
            QVERIFY(c.unicode() < 128);

        QCOMPARE(lines[0].size(), DescriptionWnd::kTitleLength);
        QVERIFY(lines[1].isEmpty());

        // Seven paragraphs, one blank line apart, then the five sections in order.
        const qsizetype program = lines.indexOf("Program");
        int intro = 0;
        // Even indices from 2 hold paragraphs and odd ones blanks: seven paragraphs at 2, 4, ...,
        // 14 put a blank at 15 and "Program" at 16.
        for (qsizetype i = 2; i < program - 1; ++i) {
            QCOMPARE(lines[i].isEmpty(), i % 2 == 1);
            intro += i % 2 == 0;
        }
        QCOMPARE(intro, 7);
        QVERIFY(lines[program - 1].isEmpty());
        const struct {
            const char* heading;
            int paragraphs;
        } sections[] = {{"Program", 1},
                        {"Data Entry", 2},
                        {"Output", 1},
                        {"Reader Studies", 2},
                        {"Accuracy", 1}};
        qsizetype at = program;
        // Each section is its heading, its paragraphs of over 200 characters each, then one blank
        // line; at is moved past all of these so it lands on the next heading.
        for (const auto& section : sections) {
            QCOMPARE(lines[at], QString(section.heading));
            for (int p = 1; p <= section.paragraphs; ++p)
                QVERIFY(lines[at + p].size() > 200);
            at += section.paragraphs + 1;
            QVERIFY(lines[at].isEmpty());
            ++at;
        }
        QVERIFY(lines[at].isEmpty()); // two blank lines before the references
        QCOMPARE(lines[at + 1], QString("References"));

        QStringList references;
        // Each citation: surnames with capital initials, separated by commas, a year from 1900 to
        // 2099 in parentheses, a full stop, then a title ending in a full stop.
        const QRegularExpression citation(R"(^[A-Z][A-Za-z-]+ [A-Z]+(, [A-Z][A-Za-z-]+ [A-Z]+)* )"
                                          R"(\((19|20)\d\d\)\. .+\.$)");
        // References stand on every other line, starting two lines after the "References" heading
        // and running until a line reads "Table 1"; blank lines on that stride are passed over.
        for (qsizetype i = at + 2; lines[i] != "Table 1"; i += 2) {
            if (!lines[i].isEmpty()) {
                QVERIFY2(citation.match(lines[i]).hasMatch(), qPrintable(lines[i]));
                references << lines[i];
            }
        }
        QCOMPARE(references.size(), 28);
        QStringList sorted = references;
        sorted.sort();
        // The references must already be in the order QStringList::sort gives, which is
        // case-sensitive.
        QCOMPARE(references, sorted);

        for (const char* label : {"Table 1", "Table 2", "Table 3"}) {
            const qsizetype i = lines.indexOf(label);
            // Three blank lines come before each table label, with text before them, and rules of
            // 68 dashes frame the column heads.
            QVERIFY(lines[i - 1].isEmpty() && lines[i - 2].isEmpty() && lines[i - 3].isEmpty());
            QVERIFY(!lines[i - 4].isEmpty());
            QCOMPARE(lines[i + 2], QString(68, '-'));
            QCOMPARE(lines[i + 4], QString(68, '-'));
        }
        const qsizetype stars = lines.indexOf(QString(78, '*'));
        QVERIFY(stars > lines.indexOf("Table 3"));
        // The row of 78 stars follows Table 3 and is followed by exactly five lines: paragraph,
        // blank, paragraph, blank, paragraph.
        QCOMPARE(lines.size() - stars - 1, qsizetype(5)); // three paragraphs, blank between
        QVERIFY(!lines[stars + 1].isEmpty() && lines[stars + 2].isEmpty() &&
                !lines[stars + 5].isEmpty());
    }

    void tablesHoldWhatTheProgramComputes() {
        // Table 1: exceptional children are the abnormal cases, the others the normal ones.
        const QStringList t1 = tableLines(lines, "Table 1");
        const auto rows1 = rowsOf(t1, R"(^\s*(\d+)\s+\d+-\d+\s+(\d+)\s+(\d+)$)");
        QCOMPARE(rows1.size(), 9);
        for (int k = 1; k <= 9; ++k)
            QCOMPARE(rows1[k - 1].captured(1).toInt(), k);
        // Capture 3 goes to the normal group and capture 2 to the abnormal one, the reverse of
        // Table 2 below.
        const auto [first, firstCounts] = countsOf(rows1, 3, 2);
        core::AnalysisState state;
        const core::CalcOutcome one = core::calculate(state, first);
        QCOMPARE(t1.last(), QString("Area under the curve = %1     Standard error = %2")
                                .arg(QString::fromStdString(one.results.auc),
                                     QString::fromStdString(one.results.se)));

        const QStringList t2 = tableLines(lines, "Table 2");
        const auto rows2 = rowsOf(t2, R"(^\s*(\d)\s+[A-Za-z ]+?\s+(\d+)\s+(\d+)$)");
        QCOMPARE(rows2.size(), 5);
        const auto [second, secondCounts] = countsOf(rows2, 2, 3);
        const core::CalcOutcome two = core::calculate(state, second);
        // state is shared by both calculate calls, so these are Table 2's figures only because
        // they are read straight after its own call; the order of the calls matters.
        const double secondArea = state.area, secondSe = state.se;
        QCOMPARE(t2.last(), QString("Area under the curve = %1     Standard error = %2")
                                .arg(QString::fromStdString(two.results.auc),
                                     QString::fromStdString(two.results.se)));

        // Table 3: the Table 1 data pooled, against the binormal area of Table 1.
        const auto binormal = core::fitBinormal(firstCounts.normal, firstCounts.abnormal);
        QVERIFY(binormal.fit);
        const double az = binormal.fit->az;
        const QStringList t3 = tableLines(lines, "Table 3");
        const auto rows3 = rowsOf(t3, R"(^\s*(\d+)\s+(\.\d{4})\s+(\d+\.\d\d)$)");
        QCOMPARE(rows3.size(), 9);
        for (int i = 0; i < 9; ++i) {
            const int categories = 10 - i;
            QCOMPARE(rows3[i].captured(1).toInt(), categories);
            // mergeCategories pools Table 1's counts into 10 categories down to 2 as i goes from 0
            // to 8; trapezoidalArea's result is dereferenced, so every pooling must yield an area.
            const double area =
                *core::trapezoidalArea(core::mergeCategories(firstCounts, std::size_t(categories)));
            QCOMPARE(rows3[i].captured(2), shown(area, ".0000"));
            // The third column is the shortfall from the binormal area in percent: with az .9000
            // and an area of .8500 it reads (.9 - .85) / .9 * 100 = 5.56.
            QCOMPARE(rows3[i].captured(3), shown((az - area) / az * 100, "#0.00"));
        }
        QVERIFY(t3.last().endsWith(": " + shown(az, ".####")));

        // The Accuracy paragraph quotes the same figures.
        const auto binormal2 = core::fitBinormal(secondCounts.normal, secondCounts.abnormal);
        QVERIFY(binormal2.fit);
        // The paragraph is the line right after the "Accuracy" heading.
        const QString accuracy = lines[lines.indexOf("Accuracy") + 1];
        QVERIFY(accuracy.contains(
            QString("%1 against a binormal area of %2")
                .arg(QString::fromStdString(one.results.auc), shown(az, ".####"))));
        QVERIFY(accuracy.contains(
            QString("%1 against %2")
                .arg(QString::fromStdString(two.results.auc), shown(binormal2.fit->az, ".####"))));
        QVERIFY(
            accuracy.contains(QString("the %1 and %2 published")
                                  .arg(shown(secondArea, "#0.000"), shown(secondSe, "#0.000"))));
    }

    void windowAsDesigned() {
        DescriptionWnd* d = open();
        QVERIFY(d && d->isVisible());
        QCOMPARE(d->windowTitle(), QString("Description"));
        QCOMPARE(d->centralWidget()->size(), QSize(427, 491));
        // Both text areas sit one pixel up and to the left of the central widget, so their frames
        // fall outside it.
        QCOMPARE(d->DescribeFld->geometry(), QRect(-1, -1, 427, 478));
        QCOMPARE(d->DescribeFld2->geometry(), QRect(-1, -1, 429, 476));
        QVERIFY(!(d->windowFlags() & Qt::WindowMaximizeButtonHint));
        QCOMPARE(d->minimumSize(), QSize(64, 64));
        QVERIFY(d->DescribeFld->isReadOnly() && d->DescribeFld2->isReadOnly());
        QVERIFY(d->DescribeFld->focusPolicy() & Qt::TabFocus);
        QVERIFY(!(d->DescribeFld2->focusPolicy() & Qt::TabFocus));

        QTextDocument* doc = d->DescribeFld2->document();
        const auto boldAt = [doc](int i) {
            QTextCursor cursor(doc);
            // charFormat() gives the format of the character before the cursor, so position i + 1
            // reads character i; characters 0 to 47 must be bold and character 49 must not.
            cursor.setPosition(i + 1);
            return cursor.charFormat().fontWeight() == QFont::Bold;
        };
        for (int i = 0; i < 48; ++i)
            QVERIFY(boldAt(i));
        QVERIFY(!boldAt(49));
        QCOMPARE(doc->firstBlock().text(), lines[0]);

        // The areas follow the window's size.
        d->resize(d->width() + 100, d->height() + 50);
        // The text area grows by exactly what the window gains: 429 + 100 by 476 + 50.
        QCOMPARE(d->DescribeFld2->geometry(), QRect(-1, -1, 529, 526));
    }

    void openedOnceAndBroughtForward() {
        DescriptionWnd* d = open();
        d->DescribeFld2->verticalScrollBar()->setValue(200);
        QCOMPARE(open(), d); // the "?" again brings the same window, as the user left it
        App()->menu().dispatch("DescriptionMenuItem");
        QCOMPARE(d->DescribeFld2->verticalScrollBar()->value(), 200);

        d->close();
        // Deferred deletions are run at once, so a window that closing has scheduled for deletion
        // is gone before the next open; the next open must then start at the top.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        DescriptionWnd* fresh = open();
        QVERIFY(fresh != nullptr);
        QCOMPARE(fresh->DescribeFld2->verticalScrollBar()->value(), 0);
    }

    // Fresh from the "?", the keyboard reads the document: the focus is in it, Page Down
    // scrolls, keys type nothing, and a selection copies.
    void readByKeyboardAtOnce() {
        DescriptionWnd* d = open();
        QVERIFY(QTest::qWaitForWindowActive(d));
        QCOMPARE(QApplication::focusWidget(), d->DescribeFld2);
        QCOMPARE(d->DescribeFld2->verticalScrollBar()->value(), 0);
        // Page Down goes to whatever holds the focus, so the scroll moves only if the focus really
        // is in the text.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageDown);
        QVERIFY(d->DescribeFld2->verticalScrollBar()->value() > 0);

        const QString before = d->DescribeFld2->toPlainText();
        QTest::keyClicks(d->DescribeFld2, "ZZZ");
        QTest::keyClick(d->DescribeFld2, Qt::Key_Delete);
        QCOMPARE(d->DescribeFld2->toPlainText(), before);

        QApplication::clipboard()->clear();
        QTest::keyClick(d->DescribeFld2, Qt::Key_Home, Qt::ControlModifier);
        // Ctrl+Home then Shift+End selects the first line, the title, which Ctrl+C must put on the
        // clipboard.
        QTest::keyClick(d->DescribeFld2, Qt::Key_End, Qt::ShiftModifier);
        QTest::keyClick(d->DescribeFld2, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), lines[0]);
        // Emitting aboutToShow runs the menu's update without opening it: copy is offered for the
        // selection, while cut, paste and undo stay off for read-only text.
        emit d->menuBar()->findChild<QMenu*>("UntitledMenu0")->aboutToShow();
        QVERIFY(App()->menu().item("EditCopy")->isEnabled());
        QVERIFY(!App()->menu().item("EditCut")->isEnabled());
        QVERIFY(!App()->menu().item("EditPaste")->isEnabled());
        QVERIFY(!App()->menu().item("EditUndo")->isEnabled());
    }

    // At the window's size each table line is one line on screen, its columns aligned.
    void tableLinesNeverWrap() {
        DescriptionWnd* d = open();
        QVERIFY(QTest::qWaitForWindowExposed(d));
        // Laid out to the end, as the user scrolling there sees it.
        QTest::keyClick(d->DescribeFld2, Qt::Key_End, Qt::ControlModifier);
        // The short wait lets layout reach the end before lineCount is read.
        QTest::qWait(50);
        QTextBlock block = d->DescribeFld2->document()->begin();
        while (block.isValid() && block.text() != "Table 1")
            block = block.next();
        QVERIFY(block.isValid());
        int rows = 0;
        // Every block from "Table 1" up to the star row must lay out as one line; more than 30
        // blocks shows the walk covered the tables.
        for (; block.isValid() && !block.text().startsWith("*****"); block = block.next()) {
            QVERIFY2(block.layout()->lineCount() == 1, qPrintable(block.text()));
            ++rows;
        }
        QVERIFY(rows > 30);
        QCOMPARE(d->DescribeFld2->horizontalScrollBar()->maximum(), 0); // nothing hidden aside
    }

    void menusWhileInFrontAndAfterClosing() {
        DescriptionWnd* d = open();
        QVERIFY(QTest::qWaitForWindowActive(d));
        emit d->menuBar()->findChild<QMenu*>("UntitledMenu2")->aboutToShow();
        QVERIFY(FilePrint()->isEnabled());
        QVERIFY(ControlMenuItem()->isEnabled());
        QVERIFY(AboutMenuItem()->isEnabled());

        App()->menu().dispatch("ControlMenuItem");
        QVERIFY(QTest::qWaitForWindowActive(main));
        QVERIFY(d->isVisible()); // left open behind

        d->close();
        // Once Description is closed, the print item is turned off again.
        QVERIFY(!FilePrint()->isEnabled());
    }

    void printsEveryBlockOnItsOwnPage() {
        DescriptionWnd* d = open();
        // With cancel set on the scripted printer, printing must produce no page at all.
        printer().cancel = true;
        d->FilePrint_Action();
        QVERIFY(printer().pages.empty());

        printer().cancel = false;
        d->FilePrint_Action();
        const auto blocks = printedBlocks(d);
        QVERIFY(blocks.size() >= 5);
        // One page per block, with blocks found as printing lays them out; each block fits the
        // 600-high page and each page shows ink, so there is no trailing blank page.
        QCOMPARE(printer().pages.size(), blocks.size());
        for (const QImage& page : printer().pages)
            QVERIFY(hasInk(page)); // no empty last page
        for (const PrintBlock& block : blocks)
            QVERIFY(block.height <= 600);
    }

    void printsTheEditsToPdf() {
        DescriptionWnd* d = open();
        QTextCursor cursor(d->DescribeFld2->document());
        cursor.movePosition(QTextCursor::End);
        // The appended words show that printing takes the document as edited.
        cursor.insertText("\nEdited by the reader: ZQXW");
        QTemporaryDir folder;
        const QString pdf = folder.filePath("description.pdf");
        // The scripted printer is moved aside and put back after printing, so that later slots use
        // it again.
        auto saved = std::move(App()->services.printer);
        App()->services.printer = std::make_unique<platform::PdfFilePrinter>(pdf);
        d->FilePrint_Action();
        App()->services.printer = std::move(saved);

        const QString info = run("pdfinfo", {pdf});
        QVERIFY2(info.contains(
                     QRegularExpression(QString("Pages:\\s+%1\\n").arg(printedBlocks(d).size()))),
                 qPrintable(info));
        const QString words = run("pdftotext", {pdf, "-"});
        QVERIFY(words.contains("Receiver Operating Characteristic Curve Analysis"));
        QVERIFY(words.contains("ZQXW"));
        // Every character once, in order: no line drawn on two pages, none lost at a page
        // break. Layout is ignored: blanks, hyphens (pdftotext joins hyphenated words and rules)
        // and ligatures.
        const auto bare = [](const QString& text) {
            static const QRegularExpression layout("[\\s-]+");
            // NFKC turns ligatures, drawn as one glyph, back into separate letters before blanks
            // and hyphens are removed.
            return text.normalized(QString::NormalizationForm_KC).remove(layout);
        };
        QCOMPARE(bare(words), bare(d->DescribeFld2->toPlainText()));
        if (!qEnvironmentVariableIsEmpty("DALVIRA_KEEP_PDF"))
            QFile::copy(pdf, qEnvironmentVariable("DALVIRA_KEEP_PDF"));
    }

    void aPdfThatCannotBeWrittenSaysSo() {
        DescriptionWnd* d = open();
        auto saved = std::move(App()->services.printer);
        // "/proc" does not accept new files, so writing fails and exactly one message names the
        // path.
        App()->services.printer = std::make_unique<platform::PdfFilePrinter>("/proc/d.pdf");
        d->FilePrint_Action();
        App()->services.printer = std::move(saved);
        QCOMPARE(messages().texts.size(), 1);
        QVERIFY(messages().texts[0].startsWith(
            "The Description could not be printed to \"/proc/d.pdf\": "));
    }

    void aLineTallerThanAPageStillEnds() {
        DescriptionWnd* d = open();
        QTextCursor cursor(d->DescribeFld2->document());
        QTextCharFormat huge;
        QFont font = d->DescribeFld2->font();
        font.setPixelSize(900);
        huge.setFont(font);
        // The cursor starts at position 0, so a 900-pixel W, taller than the 600-high page, opens
        // the document; printing must still end, within fewer than 40 pages.
        cursor.insertText("W\n", huge);
        d->FilePrint_Action();
        QVERIFY(!printer().pages.empty());
        QVERIFY(printer().pages.size() < 40);
    }

    void cleanupTestCase() { resetApplication(); }
};

DALVIRA_TEST_MAIN(DescriptionTest)
#include "description_test.moc"
