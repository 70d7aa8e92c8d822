#pragma once

#include "core/report/marker_report.h"
#include "core/report/report_document.h"
#include "core/stats/analysis_report.h"
#include "ui/common/app_context.h"

#include <memory>

class QTextDocument;

namespace dalvira {

// What Details says of imported scores before their analysis: what was read, in words, and the
// score range of each category of the grouping, as the document's "source" section.
core::Section importedScoresSource(const ImportedScores& scores);

// The Details report as one document, from the use cases every report is made by: the raw
// scores' (their source, their ungrouped analysis, then the grouped table's) when the table is
// their grouping or there is no table, else the table's. Details shows, copies and prints it.
// The bootstrap, partial area and predictive values asked for in Details, when there are any,
// belong to the first analysis: the raw scores' when there are scores, else the table's.
core::Document detailsDocument(const core::AnalysisReport* report, const ImportedScores* scores,
                               const core::MarkerFindings* marker = nullptr);
// What of it machines read from Details (Copy, Save): all but what was read.
core::Document detailsMachineDocument(const core::AnalysisReport* report,
                                      const ImportedScores* scores,
                                      const core::MarkerFindings* marker = nullptr);

// The keys of the sections the findings beside the area add to an analysis, in their order.
inline constexpr const char* kMarkerSectionKeys[] = {"bootstrap", "partial_area",
                                                     "predictive_values"};

// The Details report as a document to print (printDocument), drawn from detailsDocument: the raw
// scores' analysis when the table is their grouping (as Details shows it), then the title, the
// summary, the table by cut score, the binormal fit, the plot and the warnings; the findings
// beside the area, when asked for, after the table of the analysis they belong to. Every row is one
// line of its own (PrintedLines), so pages break between rows and never inside one; the plot is
// one line as tall as itself, drawn as lines and text. Sizes are in points on paper.
std::unique_ptr<QTextDocument> printedReport(const core::AnalysisReport& report,
                                             const ImportedScores* scores = nullptr,
                                             const core::MarkerFindings* marker = nullptr);

} // namespace dalvira
