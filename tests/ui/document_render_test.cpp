// The report document drawn for the windows and for paper: nothing the document holds for people
// goes missing from a label, a table on screen or the printed page.
#include "support/test_app.h"
#include "support/worked_examples.h"

#include "core/report/report_writers.h"
#include "ui/common/app_context.h"
#include "ui/common/document_render.h"
#include "ui/info/details_wnd.h"
#include "ui/info/printed_document.h"
#include "ui/info/report_print.h"
#include "ui/main/control_wnd.h"
#include "ui/main/controls.h"

#include <QLineEdit>
#include <QPushButton>

#include <QFile>
#include <QLabel>
#include <QTableWidget>
#include <QTextCursor>
#include <QTextDocument>

using namespace dalvira;
using namespace dalvira::test;

namespace {

QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

// What a rich-text label shows, as plain text.
QString shown(const QLabel* label) {
    QTextDocument document;
    document.setHtml(label->text());
    return document.toPlainText();
}

// Every value people read, in every section and subsection, in order.
void peopleLines(const core::Section& section, std::vector<core::ReportLine>& lines) {
    for (const core::ReportLine& line : core::textLines(section))
        lines.push_back(line);
    for (const core::Item& item : section.items)
        if (const auto* sub = std::get_if<core::Section>(&item)) peopleLines(*sub, lines);
}

// Every table people read, anywhere in the document.
void peopleTables(const core::Section& section, std::vector<const core::Table*>& tables) {
    for (const core::Item& item : section.items) {
        if (const auto* table = std::get_if<core::Table>(&item);
            table && table->media & core::kText)
            tables.push_back(table);
        else if (const auto* sub = std::get_if<core::Section>(&item))
            peopleTables(*sub, tables);
    }
}

QString joined(const std::vector<std::string>& cells) {
    QStringList line;
    for (const std::string& cell : cells)
        line << qs(cell);
    return line.join('\t');
}

// A table widget's header and rows, each a tab-separated line.
QStringList widgetLines(const QTableWidget* table) {
    QStringList lines;
    QStringList header;
    for (int c = 0; c < table->columnCount(); ++c)
        header << table->horizontalHeaderItem(c)->text();
    lines << header.join('\t');
    for (int r = 0; r < table->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < table->columnCount(); ++c)
            cells << table->item(r, c)->text();
        lines << cells.join('\t');
    }
    return lines;
}

} // namespace

class DocumentRenderTest : public QObject {
    Q_OBJECT

    QTemporaryDir folder;

    // Each value of the document that people read, in Details' labels and on the printed page
    // (label and value lined up by tab); each of its tables, row by row, on screen and on paper.
    void everyPartShownAndPrinted(const core::Document& document) {
        auto* d = static_cast<DetailsWnd*>(App()->shared(WindowKind::Details));
        const QString onScreen =
            (d->ScoresFld->isVisibleTo(d) ? shown(d->ScoresFld) + "\n" : QString()) +
            shown(d->SummaryFld) + "\n" + shown(d->BinormalFld);
        const QString onPaper =
            printedReport(d->report(), App()->importedScores.get())->toPlainText();
        std::vector<core::ReportLine> lines;
        std::vector<const core::Table*> tables;
        for (const core::Section& section : document) {
            peopleLines(section, lines);
            peopleTables(section, tables);
        }
        QVERIFY(lines.size() > 10);
        for (const core::ReportLine& line : lines) {
            // A label's table gives each cell a line, the value set off by two blanks.
            const QString cells = qs(line.label) + "\n  " + qs(line.value);
            QVERIFY2(onScreen.contains(cells), qPrintable(cells + "\n--- shown:\n" + onScreen));
            const QString words = qs(line.label) + "\t" + qs(line.value);
            QVERIFY2(onPaper.contains(words), qPrintable(words + "\n--- printed:\n" + onPaper));
        }
        QStringList onScreenRows = widgetLines(d->CutScoreTable);
        if (d->ThresholdTable->isVisibleTo(d)) onScreenRows << widgetLines(d->ThresholdTable);
        QVERIFY(!tables.empty());
        for (const core::Table* table : tables) {
            QStringList rows{joined(core::textHeader(*table))};
            for (const auto& row : core::textRows(*table))
                rows << joined(row);
            for (const QString& row : rows) {
                QVERIFY2(onScreenRows.contains(row), qPrintable(row));
                QVERIFY2(onPaper.contains(row), qPrintable(row));
            }
        }
    }

private slots:
    void cleanupTestCase() { resetApplication(); }
    // The renderers themselves, on a document made here: its values, list and table each where
    // the medium puts them, and the parts found by key.
    void drawsEachPartOfASection() {
        core::Section outer{"outer", "Outer part"};
        core::Section known{"known", "Known part", true};
        known.add(core::Value{"alpha", "Alpha & beta", core::Datum(0.12345, core::Quantity::Rate)});
        known.add(core::Value{"gamma", "", std::string("machines only")});
        known.add(core::Value{"", "Delta", std::string("for people   only")});
        known.add(core::Bullets{core::Bullets::Kind::Warnings, "warnings", "Warnings", {"<heed>"}});
        known.add(core::Table{
            "rows", "Rows (one a line)", {{"x", "X"}, {"y", "Why"}}, 2, [](std::size_t i) {
                return core::Row{{core::Datum(static_cast<int>(i))},
                                 {core::Datum(0.5 * static_cast<double>(i), core::Quantity::Rate)}};
            }});
        outer.add(known);
        const core::Document document{outer};

        QCOMPARE(findSection(document, "known"), &std::get<core::Section>(document[0].items[0]));
        QVERIFY(findSection(document, "nowhere") == nullptr);
        const core::Section* holder = sectionHolding(document, "rows");
        QVERIFY(holder && holder->key == "known");
        QVERIFY(findValue(*holder, "alpha") && findTable(*holder, "rows") &&
                findBullets(*holder, "warnings"));

        const QString html = sectionHtml(*holder);
        for (const char* part : {"<b>Known part</b>", "Alpha &amp; beta", ".1235",
                                 "for people&nbsp;&nbsp;&nbsp;only", "<li>&lt;heed&gt;</li>"})
            QVERIFY2(html.contains(part), part);
        QVERIFY(!html.contains("machines only"));
        QVERIFY(sectionHtml(*holder, QString()).startsWith("<table"));

        QTextDocument paper;
        QTextCursor cursor(&paper);
        PrintedLines lines(cursor, kPrintWidth);
        lines.subsection(*holder);
        lines.table(*findTable(*holder, "rows"));
        lines.bullets(*findBullets(*holder, "warnings"));
        QCOMPARE(paper.toPlainText(), QString("Known part\nAlpha & beta\t.1235\nDelta\tfor people "
                                              "  only\nRows\nOne a line.\nX\tWhy\n0\t.0000\n1\t."
                                              "5000\nWarnings\n\u2013 <heed>"));

        QCOMPARE(clipboardText(document),
                 QString("alpha\t0.12345\ngamma\tmachines only\nwarnings\t<heed>\n\nx\ty\n0\t0\n1\t"
                         "0.5\n"));
    }

    // Details and its printout at the first worked example: every part of the table's report.
    void detailsShowsAndPrintsEveryPartOfTheTablesReport() {
        ControlWnd* main = launchToMainWindow();
        QTest::mouseClick(main->ClearBtn, Qt::LeftButton);
        const WorkedExample& example = firstExample();
        for (std::size_t i = 0; i < example.normal.size(); ++i) {
            QTest::keyClicks(main->Normal[static_cast<int>(i) + 1], qs(example.normal[i]));
            QTest::keyClicks(main->Nnormal[static_cast<int>(i) + 1], qs(example.abnormal[i]));
        }
        QTest::mouseClick(main->CalcBtn, Qt::LeftButton);
        auto* d = static_cast<DetailsWnd*>(App()->shared(WindowKind::Details));
        everyPartShownAndPrinted(detailsDocument(&d->report(), nullptr));
    }

    // With imported raw scores: their source and ungrouped analysis as well.
    void detailsShowsAndPrintsEveryPartOfTheScoresReport() {
        ControlWnd* main = launchToMainWindow();
        QVERIFY(importMarkerScores(folder.filePath("marker.csv")));
        QTest::mouseClick(main->CalcBtn, Qt::LeftButton);
        auto* d = static_cast<DetailsWnd*>(App()->shared(WindowKind::Details));
        QVERIFY(App()->importedScores);
        everyPartShownAndPrinted(detailsDocument(&d->report(), App()->importedScores.get()));
    }
};

DALVIRA_TEST_MAIN(DocumentRenderTest)
#include "document_render_test.moc"
