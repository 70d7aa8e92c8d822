#include "report_command.h"

#include "core/analysis_report.h"
#include "core/calculate.h"
#include "core/number_text.h"
#include "core/report_format.h"
#include "core/score_cases.h"
#include "core/score_grouping.h"
#include "core/table_file.h"

#include <algorithm>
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

int reportOn(const core::TableFile& table, const std::string& format, std::ostream& out,
             std::ostream& err) {
    // The table goes through Calculate as if typed, so it stops with the window's messages.
    core::CountTexts fields;
    for (std::size_t k = 0; k < table.normal.size(); ++k) {
        fields.normal[k + 1] = core::integerText(table.normal[k]);
        fields.abnormal[k + 1] = core::integerText(table.abnormal[k]);
    }
    core::AnalysisState state;
    const core::CalcOutcome outcome = core::calculate(state, fields);
    if (outcome.message) err << outcome.message->text << "\n";
    if (outcome.stopped) return kReportTableStops;

    const core::AnalysisReport report = core::buildReport(state, table.title);
    if (format == "json")
        out << core::reportJson(report);
    else if (format == "csv")
        out << core::reportDelimited(report, ',');
    else
        out << core::reportText(report);
    out.flush();
    return kReportDone;
}

bool knownFormat(const std::string& format, std::ostream& err) {
    if (format == "text" || format == "csv" || format == "json") return true;
    err << "dalvira: unknown report format \"" << format << "\" (use text, csv or json)\n";
    return false;
}

} // namespace

int runScoresReport(const std::string& fileName, int categories, const std::string& format,
                    std::istream& in, std::ostream& out, std::ostream& err) {
    if (!knownFormat(format, err)) return kReportUnreadable;
    if (categories != 0 && (categories < core::kFewestGroups || categories > core::kMostGroups)) {
        err << "dalvira: --categories takes a number from 5 to 10\n";
        return kReportUnreadable;
    }
    const auto text = readAll(fileName, in, err);
    if (!text) return kReportUnreadable;
    const std::string shown = fileName == "-" ? "standard input" : fileName;

    // The columns and status values the import dialog would offer first.
    const core::ScoreSheet sheet = core::readScoreSheet(*text);
    core::ScoreChoice choice;
    core::guessColumns(sheet, choice);
    core::guessStatusValues(core::columnValues(sheet, choice.statusColumn), choice);
    const core::ScoreCases cases = core::readCases(sheet, choice);
    if (!cases.unreadableLines.empty()) {
        err << "dalvira: " << shown << ": " << cases.unreadableLines.size()
            << " lines cannot be read and are left out: lines";
        for (std::size_t i = 0; i < cases.unreadableLines.size(); ++i)
            err << (i ? ", " : " ") << cases.unreadableLines[i];
        err << "\n";
    }
    if (cases.normal.empty() && cases.abnormal.empty()) {
        err << "dalvira: " << shown << ": no cases to report on\n";
        return kReportUnreadable;
    }
    const int groups =
        categories != 0 ? categories : core::defaultGroupCount(cases.normal, cases.abnormal);
    const auto grouped = core::groupScores(cases.normal, cases.abnormal, groups);
    if (const auto overfull = core::overfullCategories(grouped); !overfull.empty()) {
        err << "dalvira: " << shown << ": category " << overfull.front()
            << " holds more than 9999 cases of one group; use more categories\n";
        return kReportUnreadable;
    }
    if (const auto area = core::mannWhitneyArea(cases.normal, cases.abnormal))
        err << "Area of the ungrouped scores: " << core::formatPicture(*area, ".####") << "\n";

    core::TableFile table;
    const std::size_t slash = fileName.find_last_of('/');
    table.title = fileName == "-" ? std::string() : fileName.substr(slash + 1);
    if (const std::size_t dot = table.title.rfind('.'); dot != std::string::npos && dot > 0)
        table.title.erase(dot);
    for (const core::ScoreCategory& category : grouped) {
        table.normal.push_back(category.normal);
        table.abnormal.push_back(category.abnormal);
    }
    return reportOn(table, format, out, err);
}

int runReport(const std::string& fileName, const std::string& format, std::istream& in,
              std::ostream& out, std::ostream& err) {
    if (!knownFormat(format, err)) return kReportUnreadable;
    const auto text = readAll(fileName, in, err);
    if (!text) return kReportUnreadable;
    const core::TableFileResult table = core::readTable(*text);
    if (!table.table) {
        err << "dalvira: " << (fileName == "-" ? "standard input" : fileName) << ": "
            << table.error.text() << "\n";
        return kReportUnreadable;
    }

    return reportOn(*table.table, format, out, err);
}

} // namespace dalvira
