#include "report_print.h"

#include "core/input/table_file.h"
#include "core/report/reports.h"
#include "core/report/score_report_format.h"
#include "printed_document.h"
#include "report_plot.h"
#include "ui/common/document_render.h"

#include <QStringList>
#include <QTextCursor>
#include <QTextDocument>

namespace dalvira {
namespace {

constexpr int kPlotSide = 260;

// The findings beside the area an analysis holds, each a subsection; nothing when none was
// asked for.
void markerLines(PrintedLines& lines, const core::Section& analysis) {
    for (const char* key : kMarkerSectionKeys)
        if (const core::Section* found = findSection(analysis, key)) lines.subsection(*found);
}

} // namespace

core::Section importedScoresSource(const ImportedScores& scores) {
    core::Section source = core::sourceSection(scores.source, core::kReadFromScores);
    QStringList ranges;
    const core::CategoryTable& grouped = scores.grouped;
    for (std::size_t k = 0; k < grouped.categories(); ++k) {
        const double lowest = grouped.from[k], highest = grouped.to[k];
        ranges << QString("%1: %2").arg(k + 1).arg(
            lowest == highest
                ? QString::number(lowest, 'g', 12)
                : QString("%1 to %2")
                      .arg(QString::number(lowest, 'g', 12), QString::number(highest, 'g', 12)));
    }
    // For people only: machines read the ranges with the grouped table's report.
    if (!scores.withoutTable())
        source.add(core::Value{"", "Categories (scores)", ranges.join("; ").toStdString()});
    return source;
}

core::Document detailsDocument(const core::AnalysisReport* report, const ImportedScores* scores,
                               const core::MarkerFindings* marker) {
    const core::OneTestExtras extras{marker};
    if (!scores) return report ? core::reportTable(*report, {}, extras) : core::Document{};
    core::GroupedScores grouped;
    if (report) grouped = {&report->table, report, {}};
    core::Document document =
        core::reportScores(importedScoresSource(*scores), scores->analysis, grouped, extras);
    // Scores too many for a table stand alone here: why no table was grouped is said elsewhere.
    if (!report) document.pop_back();
    return document;
}

core::Document detailsMachineDocument(const core::AnalysisReport* report,
                                      const ImportedScores* scores,
                                      const core::MarkerFindings* marker) {
    core::Document document = detailsDocument(report, scores, marker);
    std::erase_if(document, [](const core::Section& s) { return s.key == "source"; });
    return document;
}

std::unique_ptr<QTextDocument> printedReport(const core::AnalysisReport& report,
                                             const ImportedScores* scores,
                                             const core::MarkerFindings* marker) {
    const core::Document document = detailsDocument(&report, scores, marker);
    auto printed = std::make_unique<QTextDocument>();
    printed->setDocumentMargin(0);
    printed->setTextWidth(kPrintWidth);
    QTextCursor cursor(printed.get());
    PrintedLines lines(cursor, kPrintWidth);

    // The raw scores come first on paper as on screen: the table below is their grouping.
    if (scores) {
        lines.heading("The raw scores, ungrouped");
        lines.values(*findSection(document, "source"));
        const core::Section& ungrouped =
            *sectionHolding(*findSection(document, "ungrouped"), "thresholds");
        lines.values(ungrouped);
        lines.bullets(*findBullets(ungrouped, "warnings"));
        // Only its heading: the sentence of the caption is the text report's.
        lines.table(*findTable(ungrouped, "thresholds"), false);
        markerLines(lines, ungrouped);
        lines.bullets(*findBullets(ungrouped, "methods"));
        lines.heading("The grouped table", 18);
    }

    const core::Section& analysis = *sectionHolding(document, "cut_scores");
    lines.heading(QString::fromStdString(analysis.title));
    lines.values(analysis);
    lines.table(*findTable(analysis, "cut_scores"));
    lines.subsection(*findSection(analysis, "binormal"));
    if (!scores) markerLines(lines, analysis);

    // The plot under the numbers, and what to heed after it.
    lines.block({}, PrintedLines::font(PrintedLines::kTextSize), {}, false, 12);
    insertFigure(cursor, reportPlotFigure(report, kPlotSide,
                                          scores ? core::curvePoints(scores->analysis, 0.002)
                                                 : std::vector<std::pair<double, double>>{}));
    lines.bullets(*findBullets(analysis, "warnings"));
    lines.bullets(*findBullets(analysis, "methods"));
    return printed;
}

} // namespace dalvira
