#include "report_command.h"

#include "core/analysis_report.h"
#include "core/calculate.h"
#include "core/number_text.h"
#include "core/report_format.h"
#include "core/table_file.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string_view>

namespace dalvira {
namespace {

std::optional<std::string> readAll(const std::string& fileName, std::istream& in,
                                   std::ostream& err) {
    std::ostringstream text;
    if (fileName == "-") {
        text << in.rdbuf();
        return text.str();
    }
    std::ifstream file(fileName, std::ios::binary);
    if (file) {
        text << file.rdbuf();
        if (!file.bad()) return text.str();
    }
    err << "dalvira: cannot read " << fileName << ": " << std::strerror(errno) << "\n";
    return std::nullopt;
}

} // namespace

int runReport(const std::string& fileName, const std::string& format, std::istream& in,
              std::ostream& out, std::ostream& err) {
    if (format != "text" && format != "csv" && format != "json") {
        err << "dalvira: unknown report format \"" << format << "\" (use text, csv or json)\n";
        return kReportUnreadable;
    }
    const auto text = readAll(fileName, in, err);
    if (!text) return kReportUnreadable;
    const core::TableFileResult table = core::readTable(*text);
    if (!table.table) {
        err << "dalvira: " << (fileName == "-" ? "standard input" : fileName) << ": "
            << table.error.text() << "\n";
        return kReportUnreadable;
    }

    // The table goes through Calculate as if typed, so it stops with the window's messages.
    core::CountTexts fields;
    for (std::size_t k = 0; k < table.table->normal.size(); ++k) {
        fields.normal[k + 1] = core::integerText(table.table->normal[k]);
        fields.abnormal[k + 1] = core::integerText(table.table->abnormal[k]);
    }
    core::AnalysisState state;
    const core::CalcOutcome outcome = core::calculate(state, fields);
    if (outcome.message) err << outcome.message->text << "\n";
    if (outcome.stopped) return kReportTableStops;

    const core::AnalysisReport report = core::buildReport(state, table.table->title);
    if (format == "json")
        out << core::reportJson(report);
    else if (format == "csv")
        out << core::reportDelimited(report, ',');
    else
        out << core::reportText(report);
    out.flush();
    return kReportDone;
}

std::optional<int> reportFromArguments(int argc, const char* const* argv) {
    std::optional<std::string> fileName;
    std::string format = "text";
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // Each option takes its value as the next argument or after '='.
        const auto value = [&](std::string_view option) -> std::optional<std::string> {
            if (arg == option && i + 1 < argc) return std::string(argv[++i]);
            if (arg.size() > option.size() && arg.substr(0, option.size()) == option &&
                arg[option.size()] == '=')
                return std::string(arg.substr(option.size() + 1));
            return std::nullopt;
        };
        if (arg == "--report" && i + 1 >= argc) {
            std::cerr << "dalvira: --report needs a file name (or - for standard input)\n";
            return kReportUnreadable;
        }
        if (auto v = value("--report"))
            fileName = std::move(v);
        else if (auto f = value("--format"))
            format = std::move(*f);
    }
    if (!fileName) return std::nullopt;
    return runReport(*fileName, format, std::cin, std::cout, std::cerr);
}

} // namespace dalvira
