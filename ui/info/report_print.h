#pragma once

#include "core/stats/analysis_report.h"

#include <memory>

class QTextDocument;

namespace dalvira {

// The Details report as a document to print (printDocument): the title, the summary, the
// table by cut score, the binormal fit, the plot and the warnings. Every row is one line of its
// own, with tab stops for columns, so pages break between rows and never inside one; the plot
// is one line as tall as itself, drawn as lines and text. Sizes are in points on paper.
std::unique_ptr<QTextDocument> printedReport(const core::AnalysisReport& report);

} // namespace dalvira
