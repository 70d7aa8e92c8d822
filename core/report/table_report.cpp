#include "core/report/table_report.h"

#include "core/text/number_text.h"

namespace dalvira::core {

TableReport reportOfTable(const TableFile& table) {
    CountTexts fields;
    for (std::size_t k = 0; k < table.normal.size() && k < fields.normal.size() - 1; ++k) {
        fields.normal[k + 1] = integerText(table.normal[k]);
        fields.abnormal[k + 1] = integerText(table.abnormal[k]);
    }
    AnalysisState state;
    const CalcOutcome outcome = calculate(state, fields);
    TableReport result{std::nullopt, outcome.message};
    if (!outcome.stopped) result.report = buildReport(state, table.title);
    return result;
}

} // namespace dalvira::core
