#include "report_command.h"

#include "reader_report.h"
#include "score_messages.h"

#include "core/input/table_file.h"
#include "core/report/report_writers.h"
#include "core/report/report_writing.h"
#include "core/report/reports.h"
#include "core/report/table_report.h"
#include "core/stats/analysis_report.h"
#include "core/stats/roc_comparison.h"
#include "core/stats/score_analysis.h"
#include "core/stats/score_grouping.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iostream>
#include <memory>
#include <new>
#include <optional>
#include <sstream>

namespace dalvira {
namespace {

// A file's name in a message on the terminal.
std::string named(const std::string& file) {
    return core::plainText(core::shownFileName(file));
}

// Whether a file was read as a table or as scores, which a report always says, and a word when
// its name is not UTF-8 (the report shows it read as Windows-1252).
std::vector<core::SourceField> readingFields(const std::string& file, const char* reading) {
    std::vector<core::SourceField> fields;
    if (!core::isUtf8(file))
        fields.push_back({"file_name", "File name", "not UTF-8; shown read as Windows-1252"});
    fields.push_back({"reading", "Reading", reading});
    return fields;
}

// What a table file's report says it read: the file, the reading and the layout.
core::Section tableSource(const std::string& file, const core::TableFileResult& read) {
    std::vector<core::SourceField> fields = {{"file", "File", core::shownFileName(file)}};
    for (core::SourceField& f : readingFields(file, "table"))
        fields.push_back(std::move(f));
    fields.push_back({"layout", "Layout", read.layout});
    return core::sourceSection(fields, core::kReadFromTable);
}

// What a score file's report says it read: the file, the reading, the columns and the cases.
core::Section scoresSource(const std::string& file, const core::ScoreSheet& sheet,
                           const core::ImportChoice& choice, const core::ScoreCases& cases) {
    std::vector<core::SourceField> fields =
        core::sourceFields(core::shownFileName(file), sheet, choice, cases);
    const auto reading = readingFields(file, "scores");
    fields.insert(fields.begin() + (fields.empty() ? 0 : 1), reading.begin(), reading.end());
    return core::sourceSection(fields, core::kReadFromScores);
}

// The grouped table through Calculate as if typed, so it stops with the window's messages;
// none then, the message on `err`.
std::optional<core::AnalysisReport> tableReport(const core::CategoryTable& table,
                                                std::ostream& err) {
    core::TableReport result = core::reportOfTable(table);
    if (result.message) err << result.message->text << "\n";
    return std::move(result.report);
}

// The document in the format asked for; a report of raw scores lists every threshold, millions
// of rows for millions of scores, so it goes straight to the output as it is written.
int write(const core::Document& document, const std::string& format, std::ostream& out,
          std::ostream& err) {
    core::writeDocument(out, document, core::reportFormat(format));
    return written(out, err);
}

int unreadable(std::ostream& err, const std::string& file, const std::string& why) {
    err << "dalvira: " << named(file) << " " << why << "\n";
    return kReportUnreadable;
}

int comparePairedColumns(const core::ScoreCases& cases, bool higher, const core::TestNames& names,
                         const core::Section& source, const std::string& format, std::ostream& out,
                         std::ostream& err) {
    const auto& a = cases.columns[0];
    const auto& b = cases.columns[1];
    auto paired =
        core::comparePairedScores({a.normal, a.abnormal, higher}, {b.normal, b.abnormal, higher});
    if (!paired) {
        err << "dalvira: the areas need both normal and abnormal cases\n";
        return kReportTableStops;
    }
    return write(
        core::reportComparison(paired->comparison,
                               {core::ComparedTest{names[0], {scoreSection(paired->first)}},
                                core::ComparedTest{names[1], {scoreSection(paired->second)}}},
                               source),
        format, out, err);
}

// Scored cases read from a file as the request says, or the exit status and message why not.
using ImportedCases = core::ScoreFile;
std::optional<ImportedCases> importCases(const ScoresReportRequest& request, std::istream& in,
                                         std::ostream& err, int& status) {
    core::ScoreFile got = core::readScoreFile(request.file, in, request.import);
    if (!got.problem) return got;
    status = sayScoreProblem(request.file, got, err);
    return std::nullopt;
}

// What was asked for beside the analysis, found on the cases by threshold; none when nothing was.
std::optional<core::MarkerFindings> markerFindings(const core::ThresholdCounts& counts,
                                                   const OneTestOptions& options) {
    if (!options.marker.any()) return std::nullopt;
    return core::findMarker(counts, options.marker);
}

int runScores(const ScoresReportRequest& request, const std::string& format, std::istream& in,
              std::ostream& out, std::ostream& err, const OneTestOptions& options) {
    const std::string& file = request.file;
    const std::string shown = named(file);
    int status = 0;
    auto imported = importCases(request, in, err, status);
    if (!imported) return status;
    // Named references rather than a structured binding: a lambda below captures them.
    const core::ScoreSheet& sheet = imported->sheet;
    const core::ImportDecision& decision = imported->decision;
    core::ScoreCases& cases = imported->cases;
    const core::Section source = scoresSource(file, sheet, decision.choice, cases);
    const bool higher = decision.choice.higherIsAbnormal;
    if (cases.columns.size() > 2)
        return writeScoreTests(shown, sheet, decision.choice, cases, format, out, err);
    if (cases.columns.size() == 2) {
        const auto name = [&](int k) {
            const auto& column = sheet.columns[static_cast<std::size_t>(k)];
            return column.name.empty() ? "column " + std::to_string(k + 1) : column.name;
        };
        return comparePairedColumns(
            cases, higher, {name(decision.choice.scores[0]), name(decision.choice.scores[1])},
            source, format, out, err);
    }

    auto& scores = cases.columns.front();
    // The grouped table when asked for, or when the cases fit its ten fields.
    core::ScoreTable groupedScores = core::scoreTable(
        scores.normal, scores.abnormal, higher, request.categories, core::groupedTableTitle(file));
    const core::CategoryTable* table = groupedScores.table();
    std::string& groupedNote = groupedScores.note;
    // Grouping asked for and impossible: said on the side, the raw scores' report stands.
    if (!groupedScores.overfull.empty() && request.categories != 0)
        err << "dalvira: " << shown << ": " << groupedNote << "\n";
    const auto analysis =
        core::analyseScores(std::move(scores.normal), std::move(scores.abnormal), higher);
    if (!analysis) {
        err << "dalvira: " << shown << ": an area needs both normal and abnormal cases\n";
        return kReportTableStops;
    }
    std::optional<core::AnalysisReport> report;
    if (table) {
        report = tableReport(*table, err);
        if (!report) groupedNote = "no grouped table: Calculate stops on it";
    }
    const std::optional<core::MarkerFindings> marker =
        markerFindings(core::thresholdCounts(*analysis), options);
    return write(core::reportScores(source, *analysis,
                                    {table, report ? &*report : nullptr, groupedNote},
                                    {marker ? &*marker : nullptr, options.allThresholds}),
                 format, out, err);
}

// One side of an unpaired comparison: a table file's report, or a score file's ungrouped
// analysis.
struct Side {
    core::AreaEstimate estimate;
    core::Section source;
    std::optional<core::AnalysisReport> report; // a table file's

    std::optional<core::ScoreAnalysis> scores; // a score file's analysis
};
std::optional<Side> compareSide(const std::string& file, const core::ImportRequest& scoreOptions,
                                std::istream& in, std::ostream& err, int& status) {
    const core::WholeFile whole = core::readWholeFile(file, in, core::kTableFileMaxBytes);
    const core::TableFileResult table =
        whole.error.empty() ? core::readTable(whole.bytes) : core::TableFileResult{};
    if (table.table) {
        const auto report = tableReport(*table.table, err);
        status = kReportTableStops;
        if (!report) return std::nullopt;
        return Side{core::areaEstimate(*report), tableSource(file, table), *report, std::nullopt};
    }
    if (file == "-") {
        unreadable(err, file, "cannot hold both files of a comparison");
        status = kReportUnreadable;
        return std::nullopt;
    }
    auto imported = importCases({file, scoreOptions, 0}, in, err, status);
    if (!imported) return std::nullopt;
    const auto source =
        scoresSource(file, imported->sheet, imported->decision.choice, imported->cases);
    auto& scores = imported->cases.columns.front();
    auto analysis = core::analyseScores(std::move(scores.normal), std::move(scores.abnormal),
                                        imported->decision.choice.higherIsAbnormal);
    status = kReportTableStops;
    if (!analysis) {
        err << "dalvira: " << named(file) << ": an area needs both normal and abnormal cases\n";
        return std::nullopt;
    }
    const core::AreaEstimate estimate = core::areaEstimate(*analysis);
    return Side{estimate, source, std::nullopt, std::move(*analysis)};
}

int runCompare(const std::array<std::string, 2>& files, const core::ImportRequest& scoreOptions,
               const std::string& format, std::istream& in, std::ostream& out, std::ostream& err) {
    std::array<Side, 2> sides;
    for (std::size_t k = 0; k < 2; ++k) {
        int status = 0;
        auto side = compareSide(files[k], scoreOptions, in, err, status);
        if (!side) return status;
        sides[k] = std::move(*side);
    }
    const core::AreaComparison comparison =
        core::compareIndependent(sides[0].estimate, sides[1].estimate);
    const auto tested = [&](std::size_t k) {
        const Side& side = sides[k];
        return core::ComparedTest{
            core::shownFileName(files[k]),
            side.scores ? std::vector<core::Section>{side.source, core::scoreSection(*side.scores)}
                        : core::tableSections(*side.report, side.source)};
    };
    return write(core::reportComparison(comparison, {tested(0), tested(1)}), format, out, err);
}

int runTable(const std::string& fileName, const std::string& format, std::istream& in,
             std::ostream& out, std::ostream& err, const OneTestOptions& options) {
    const core::WholeFile whole = core::readWholeFile(fileName, in, core::kTableFileMaxBytes);
    if (!whole.error.empty()) return unreadable(err, fileName, whole.error);
    const core::TableFileResult table = core::readTable(whole.bytes);
    if (!table.table) {
        err << "dalvira: " << named(fileName) << ": " << table.error.text() << "\n";
        if (table.looksLikeScores)
            err << "dalvira: it looks like one case a line; for raw scores use --report --scores "
                << (fileName == "-" ? "-" : core::plainText(fileName)) << "\n";
        return kReportUnreadable;
    }
    const auto report = tableReport(*table.table, err);
    if (!report) return kReportTableStops;
    const std::optional<core::MarkerFindings> marker =
        markerFindings(core::thresholdCounts(*report), options);
    return write(core::reportTable(*report, tableSource(fileName, table),
                                   {marker ? &*marker : nullptr, options.allThresholds}),
                 format, out, err);
}

// Memory running out while reading a huge file is a message, never an abort.
template <class Run> int guarded(const std::string& file, std::ostream& err, Run&& run) {
    try {
        return run();
    } catch (const std::bad_alloc&) {
        err << "dalvira: " << named(file) << ": there is not enough memory to read it\n";
        return kReportTableStops;
    }
}

} // namespace

// The report goes out whole or the run fails: a full disk or a closed pipe is an error.
int written(std::ostream& out, std::ostream& err) {
    errno = 0;
    out.flush();
    if (out) return kReportDone;
    err << "dalvira: the report could not be written: "
        << (errno ? std::strerror(errno) : "the output refused it") << "\n";
    return kReportTableStops;
}

int runReport(const std::string& fileName, const std::string& format, std::istream& in,
              std::ostream& out, std::ostream& err, const OneTestOptions& options) {
    return guarded(fileName, err,
                   [&] { return runTable(fileName, format, in, out, err, options); });
}

int runScoresReport(const ScoresReportRequest& request, const std::string& format, std::istream& in,
                    std::ostream& out, std::ostream& err, const OneTestOptions& options) {
    return guarded(request.file, err,
                   [&] { return runScores(request, format, in, out, err, options); });
}

int runCompareReport(const std::array<std::string, 2>& files, const std::string& format,
                     std::istream& in, std::ostream& out, std::ostream& err,
                     const core::ImportRequest& scoreOptions) {
    return guarded(files[0], err,
                   [&] { return runCompare(files, scoreOptions, format, in, out, err); });
}

} // namespace dalvira
