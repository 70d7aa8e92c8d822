#pragma once

#include "core/report/report_writing.h"
#include "core/stats/analysis_report.h"
#include "ui/common/app_context.h"

#include <memory>

class QTextDocument;

namespace dalvira {

// What Details says of imported scores before their analysis: what was read, in words, and the
// score range of each category of the grouping.
std::vector<core::ReportLine> importedScoreLines(const ImportedScores& scores);

// The Details report as a document to print (printDocument): the raw scores' analysis when the
// table is their grouping (as Details shows it), then the title, the summary, the table by cut
// score, the binormal fit, the plot and the warnings. Every row is one line of its
// own, with tab stops for columns, so pages break between rows and never inside one; the plot
// is one line as tall as itself, drawn as lines and text. Sizes are in points on paper.
std::unique_ptr<QTextDocument> printedReport(const core::AnalysisReport& report,
                                             const ImportedScores* scores = nullptr);

} // namespace dalvira
