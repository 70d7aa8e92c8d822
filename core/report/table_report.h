#pragma once

#include "core/input/table_file.h"
#include "core/stats/analysis_report.h"
#include "core/stats/calculate.h"
#include "core/stats/roc_curve.h"

#include <optional>
#include <vector>

namespace dalvira::core {

// A table read from a file or grouped from scores, put through Calculate as if its counts had
// been typed, so that it stops wherever the main window would stop on it.
struct TableReport {
    std::optional<AnalysisReport> report; // none when Calculate stops
    std::optional<CalcMessage> message;   // why it stopped, or its note on a usable table
};
TableReport reportOfTable(const CategoryTable& table);

} // namespace dalvira::core
