#include "report_command.h"

#include "reader_report.h"
#include "score_messages.h"

#include "core/input/table_file.h"
#include "core/report/report_format.h"
#include "core/report/report_writing.h"
#include "core/report/score_report_format.h"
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

// The fields as one JSON object, its members `indent` + 2 spaces in.
std::string jsonFields(const std::vector<core::SourceField>& fields, int indent) {
    const std::string pad(static_cast<std::size_t>(indent), ' ');
    std::string out = "{\n";
    for (std::size_t k = 0; k < fields.size(); ++k)
        out += pad + "  " + core::jsonString(fields[k].key) + ": " +
               core::jsonString(fields[k].value) + (k + 1 < fields.size() ? ",\n" : "\n");
    return out + pad + "}";
}

// What a report read, in the report's own format, under `heading` in text.
std::string sourceBlock(const std::vector<core::SourceField>& fields, const std::string& format,
                        const std::string& heading) {
    if (format == "json") return "  \"source\": " + jsonFields(fields, 2) + ",\n";
    std::string out;
    if (format == "csv") {
        for (const core::SourceField& f : fields)
            out += core::delimitedLine({"source_" + f.key, f.value}, ',');
        return out;
    }
    out = heading + "\n\n";
    for (const core::SourceField& f : fields) {
        std::string label = f.label;
        label.resize(std::max<std::size_t>(label.size() + 2, 22), ' ');
        out += label + core::plainText(f.value) + "\n";
    }
    return out + "\n";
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

constexpr const char* kScoresHeading = "Read from scores";

// What a table file's report says it read: the file, the reading and the layout.
std::string tableSource(const std::string& file, const core::TableFileResult& read,
                        const std::string& format) {
    std::vector<core::SourceField> fields = {{"file", "File", core::shownFileName(file)}};
    for (core::SourceField& f : readingFields(file, "table"))
        fields.push_back(std::move(f));
    fields.push_back({"layout", "Layout", read.layout});
    return sourceBlock(fields, format, "Read from a table");
}

// What a score file's report says it read: the file, the reading, the columns and the cases.
std::vector<core::SourceField> scoresSource(const std::string& file, const core::ScoreSheet& sheet,
                                            const core::ImportChoice& choice,
                                            const core::ScoreCases& cases) {
    std::vector<core::SourceField> fields =
        core::sourceFields(core::shownFileName(file), sheet, choice, cases);
    const auto reading = readingFields(file, "scores");
    fields.insert(fields.begin() + (fields.empty() ? 0 : 1), reading.begin(), reading.end());
    return fields;
}

// The grouped table through Calculate as if typed, so it stops with the window's messages;
// none then, the message on `err`.
std::optional<core::AnalysisReport> tableReport(const core::TableFile& table, std::ostream& err) {
    core::TableReport result = core::reportOfTable(table);
    if (result.message) err << result.message->text << "\n";
    return std::move(result.report);
}

std::string formatted(const core::AnalysisReport& report, const std::string& format) {
    return format == "json"  ? core::reportJson(report)
           : format == "csv" ? core::reportDelimited(report, ',')
                             : core::reportText(report);
}

// A report of raw scores lists every threshold, millions of rows for millions of scores, so it
// goes straight to the output rather than being built as one text first.
void writeFormatted(std::ostream& out, const core::ScoreAnalysis& analysis,
                    const std::string& format, int indent) {
    if (format == "json")
        core::writeScoreJson(out, analysis, indent);
    else if (format == "csv")
        core::writeScoreDelimited(out, analysis, ',');
    else
        out << core::scoreReportText(analysis);
}

// One test's report within a comparison, written when its turn comes.
using ReportWriter = std::function<void(std::ostream&)>;

ReportWriter writerOf(std::string text) {
    return [text = std::move(text)](std::ostream& out) { out << text; };
}
// Within a comparison, what was read comes first: a JSON report's first member.
ReportWriter writerOf(core::ScoreAnalysis analysis, const std::string& format,
                      const std::vector<core::SourceField>& source = {}) {
    auto kept = std::make_shared<const core::ScoreAnalysis>(std::move(analysis));
    if (format == "json" && !source.empty())
        return [kept, first = core::JsonMembersFirst{{"source", jsonFields(source, 4)}}](
                   std::ostream& out) { core::writeScoreJson(out, *kept, 2, first); };
    const std::string lead = source.empty() ? std::string()
                                            : sourceBlock(source, format, kScoresHeading) +
                                                  (format == "csv" ? "\n" : "");
    return [kept, format, lead](std::ostream& out) {
        out << lead;
        writeFormatted(out, *kept, format, 2);
    };
}

// A JSON object's text with `members` put first inside it.
std::string withMembersFirst(std::string object, const std::string& members) {
    object.insert(object.find('\n') + 1, members);
    return object;
}

// The scores each category spans, when the table has them: a JSON member, a CSV row of
// "from to" pairs, or a line of text; nothing without them.
std::string rangesBlock(const core::TableFile& table, const std::string& format) {
    if (table.from.empty() || table.from.size() != table.normal.size()) return {};
    std::string out;
    for (std::size_t k = 0; k < table.from.size(); ++k) {
        const std::string from = core::fullPrecision(table.from[k]);
        const std::string to = core::fullPrecision(table.to[k]);
        if (format == "json")
            out += (k ? ", [" : "[") + from + ", " + to + "]";
        else if (format == "csv")
            out += "," + from + "," + to;
        else
            out += (k ? "; " : "") + std::to_string(k + 1) + ": " +
                   (from == to ? from : from + " to " + to);
    }
    if (format == "json") return "  \"category_ranges\": [" + out + "],\n";
    if (format == "csv") return "category_ranges" + out + "\n";
    return "Scores by category            " + out + "\n\n";
}

// A table file's report, after what was read (`source`, in the report's format).
std::string tableFileReport(const core::TableFile& table, const core::AnalysisReport& report,
                            const std::string& source, const std::string& format) {
    const std::string ranges = rangesBlock(table, format);
    if (format == "json") return withMembersFirst(formatted(report, format), source + ranges);
    return source + (format == "csv" ? "\n" : "") + ranges + formatted(report, format);
}

int unreadable(std::ostream& err, const std::string& file, const std::string& why) {
    err << "dalvira: " << named(file) << " " << why << "\n";
    return kReportUnreadable;
}

// Two tests' areas compared, with each test's own report: text, CSV or JSON.
int printComparison(const core::AreaComparison& comparison, const core::TestNames& names,
                    const std::string& source, const std::array<ReportWriter, 2>& reports,
                    const std::string& format, std::ostream& out, std::ostream& err) {
    if (format == "json") {
        out << "{\n"
            << source << "  \"comparison\": " << core::comparisonJson(comparison, 2)
            << ",\n  \"first\": ";
        reports[0](out);
        out << ",\n  \"second\": ";
        reports[1](out);
        out << "\n}\n";
    } else if (format == "csv") {
        out << source << core::comparisonDelimited(comparison, ',') << "\n";
        reports[0](out);
        out << "\n";
        reports[1](out);
    } else {
        out << source << core::comparisonText(comparison, names) << "\n"
            << core::plainText(names[0]) << "\n\n";
        reports[0](out);
        out << "\n" << core::plainText(names[1]) << "\n\n";
        reports[1](out);
    }
    return written(out, err);
}

// A JSON report indented to stand as a member's value.
std::string indented(const std::string& json, int spaces) {
    std::string out;
    const std::string pad(static_cast<std::size_t>(spaces), ' ');
    for (std::size_t at = 0; at < json.size();) {
        const std::size_t end = std::min(json.find('\n', at), json.size());
        if (at > 0 && end > at) out += pad;
        out += json.substr(at, end - at);
        at = end + 1;
        if (at < json.size()) out += '\n';
    }
    return out;
}

int comparePairedColumns(const core::ScoreCases& cases, bool higher, const core::TestNames& names,
                         const std::string& source, const std::string& format, std::ostream& out,
                         std::ostream& err) {
    const auto& a = cases.columns[0];
    const auto& b = cases.columns[1];
    auto paired =
        core::comparePairedScores({a.normal, a.abnormal, higher}, {b.normal, b.abnormal, higher});
    if (!paired) {
        err << "dalvira: the areas need both normal and abnormal cases\n";
        return kReportTableStops;
    }
    return printComparison(
        paired->comparison, names, source,
        {writerOf(std::move(paired->first), format), writerOf(std::move(paired->second), format)},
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

int runScores(const ScoresReportRequest& request, const std::string& format, std::istream& in,
              std::ostream& out, std::ostream& err) {
    const std::string& file = request.file;
    const std::string shown = named(file);
    int status = 0;
    auto imported = importCases(request, in, err, status);
    if (!imported) return status;
    // Named references rather than a structured binding: a lambda below captures them.
    const core::ScoreSheet& sheet = imported->sheet;
    const core::ImportDecision& decision = imported->decision;
    core::ScoreCases& cases = imported->cases;
    const std::string source =
        sourceBlock(scoresSource(file, sheet, decision.choice, cases), format, kScoresHeading);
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
    const std::optional<core::TableFile>& table = groupedScores.table;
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

    const auto writeUngrouped = [&](int indent) { writeFormatted(out, *analysis, format, indent); };
    if (format == "json") {
        out << "{\n" << source << "  \"ungrouped\": ";
        writeUngrouped(2);
        out << ",\n" << (table ? rangesBlock(*table, format) : std::string());
        if (report) {
            const std::string grouped = formatted(*report, format);
            out << std::string_view(grouped).substr(grouped.find('\n') + 1); // its members
        } else {
            out << "  \"grouped\": null,\n  \"grouped_note\": " << core::jsonString(groupedNote)
                << "\n}\n";
        }
    } else if (format == "csv") {
        out << source << "\n";
        writeUngrouped(0);
        out << "\n"
            << (report ? rangesBlock(*table, format) + formatted(*report, format)
                       : core::delimitedLine({"grouped_note", groupedNote}, ','));
    } else {
        out << source << "Ungrouped scores\n\n";
        writeUngrouped(0);
        out << "\n"
            << (report
                    ? "Grouped into " + std::to_string(report->normal.size()) + " categories\n\n" +
                          rangesBlock(*table, format) + formatted(*report, format)
                    : groupedNote + "\n");
    }
    return written(out, err);
}

// One side of an unpaired comparison: a table file's report, or a score file's ungrouped
// analysis.
struct Side {
    core::AreaEstimate estimate;
    ReportWriter report;
};
std::optional<Side> compareSide(const std::string& file, const core::ImportRequest& scoreOptions,
                                const std::string& format, std::istream& in, std::ostream& err,
                                int& status) {
    const core::WholeFile whole = core::readWholeFile(file, in, core::kTableFileMaxBytes);
    const core::TableFileResult table =
        whole.error.empty() ? core::readTable(whole.bytes) : core::TableFileResult{};
    if (table.table) {
        const auto report = tableReport(*table.table, err);
        status = kReportTableStops;
        if (!report) return std::nullopt;
        const std::string text =
            tableFileReport(*table.table, *report, tableSource(file, table, format), format);
        return Side{core::areaEstimate(*report),
                    writerOf(format == "json" ? indented(text, 2) : text)};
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
    return Side{estimate, writerOf(std::move(*analysis), format, source)};
}

int runCompare(const std::array<std::string, 2>& files, const core::ImportRequest& scoreOptions,
               const std::string& format, std::istream& in, std::ostream& out, std::ostream& err) {
    std::array<Side, 2> sides;
    for (std::size_t k = 0; k < 2; ++k) {
        int status = 0;
        auto side = compareSide(files[k], scoreOptions, format, in, err, status);
        if (!side) return status;
        sides[k] = std::move(*side);
    }
    const core::AreaComparison comparison =
        core::compareIndependent(sides[0].estimate, sides[1].estimate);
    return printComparison(comparison,
                           {core::shownFileName(files[0]), core::shownFileName(files[1])}, {},
                           {sides[0].report, sides[1].report}, format, out, err);
}

int runTable(const std::string& fileName, const std::string& format, std::istream& in,
             std::ostream& out, std::ostream& err) {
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
    out << tableFileReport(*table.table, *report, tableSource(fileName, table, format), format);
    return written(out, err);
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
              std::ostream& out, std::ostream& err) {
    return guarded(fileName, err, [&] { return runTable(fileName, format, in, out, err); });
}

int runScoresReport(const ScoresReportRequest& request, const std::string& format, std::istream& in,
                    std::ostream& out, std::ostream& err) {
    return guarded(request.file, err, [&] { return runScores(request, format, in, out, err); });
}

int runCompareReport(const std::array<std::string, 2>& files, const std::string& format,
                     std::istream& in, std::ostream& out, std::ostream& err,
                     const core::ImportRequest& scoreOptions) {
    return guarded(files[0], err,
                   [&] { return runCompare(files, scoreOptions, format, in, out, err); });
}

} // namespace dalvira
