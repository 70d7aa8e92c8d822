/*
 * Runs calculate on the table and, unless it stops, builds the report and copies the table's from
 * and to into it; the message is always kept.
 */
#include "core/report/table_report.h"

namespace dalvira::core {

TableReport reportOfTable(const CategoryTable& table) {
    AnalysisState state;
    const CalcOutcome outcome = calculate(state, table);
    TableReport result{std::nullopt, outcome.message};
    if (!outcome.stopped) {
        result.report = buildReport(state, table.title);
        result.report->table.from = table.from;
        result.report->table.to = table.to;
    }
    return result;
}

} // namespace dalvira::core
