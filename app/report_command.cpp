#include "report_command.h"

#include "core/analysis_report.h"
#include "core/calculate.h"
#include "core/number_text.h"
#include "core/report_format.h"
#include "core/score_grouping.h"
#include "core/table_file.h"

#include <cerrno>
#include <cstring>
#include <iostream>
#include <new>
#include <sstream>

namespace dalvira {
namespace {

std::string jsonText(std::string_view s) {
    std::string out = "\"";
    for (const char c : s) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        case '\r': out += "\\r"; break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                static const char digits[] = "0123456789abcdef";
                out += "\\u00";
                out += digits[(c >> 4) & 0xF];
                out += digits[c & 0xF];
            } else {
                out += c;
            }
        }
    }
    return out + "\"";
}

std::string csvCell(const std::string& s) {
    if (s.find_first_of(",\"\n\r") == std::string::npos) return s;
    std::string out = "\"";
    for (const char c : s)
        out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

// What a report on scores read, in the report's own format.
std::string sourceBlock(const std::vector<core::SourceField>& fields, const std::string& format) {
    std::string out;
    if (format == "json") {
        out = "  \"source\": {\n";
        for (std::size_t k = 0; k < fields.size(); ++k)
            out += "    " + jsonText(fields[k].key) + ": " + jsonText(fields[k].value) +
                   (k + 1 < fields.size() ? ",\n" : "\n");
        return out + "  },\n";
    }
    if (format == "csv") {
        for (const core::SourceField& f : fields)
            out += "source_" + f.key + "," + csvCell(f.value) + "\n";
        return out;
    }
    out = "Read from scores\n\n";
    for (const core::SourceField& f : fields) {
        std::string label = f.label;
        label.resize(std::max<std::size_t>(label.size() + 2, 22), ' ');
        out += label + f.value + "\n";
    }
    return out + "\n";
}

// The report goes out whole or the run fails: a full disk or a closed pipe is an error.
int written(std::ostream& out, std::ostream& err) {
    errno = 0;
    out.flush();
    if (out) return kReportDone;
    err << "dalvira: the report could not be written: "
        << (errno ? std::strerror(errno) : "the output refused it") << "\n";
    return kReportTableStops;
}

int reportOn(const core::TableFile& table, const std::string& format, const std::string& before,
             std::ostream& out, std::ostream& err) {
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
    std::string text = format == "json"  ? core::reportJson(report)
                       : format == "csv" ? core::reportDelimited(report, ',')
                                         : core::reportText(report);
    if (format == "json" && !before.empty())
        text.insert(text.find('\n') + 1, before); // "source" first inside the object
    else
        text.insert(0, before);
    out << text;
    return written(out, err);
}

int unreadable(std::ostream& err, const std::string& file, const std::string& why) {
    err << "dalvira: " << core::shownFileName(file) << " " << why << "\n";
    return kReportUnreadable;
}

int runScores(const ScoresReportRequest& request, const std::string& format, std::istream& in,
              std::ostream& out, std::ostream& err) {
    const std::string& file = request.file;
    const std::string shown = core::shownFileName(file);
    // Standard input can be read only once: it is kept for the second reading.
    std::string kept;
    const auto source = [&]() {
        return file == "-" ? std::make_unique<core::ByteSource>(kept)
                           : std::make_unique<core::ByteSource>(file, in);
    };
    if (file == "-") {
        core::ByteSource stdinSource("-", in);
        std::string piece;
        while (stdinSource.read(piece, 1 << 20)) {
            kept += piece;
            if (kept.size() > core::kScoreFileMaxBytes)
                return unreadable(err, file, "is larger than 4 GB, more than Dalvira reads");
        }
        if (!stdinSource.error().empty()) return unreadable(err, file, stdinSource.error());
        if (kept.empty()) return unreadable(err, file, "is empty: nothing was given on it");
    }

    const core::ScoreSheet sheet = core::surveyScores(*source());
    if (!sheet.error.empty()) return unreadable(err, file, sheet.error);
    const core::ImportDecision decision = core::decideImport(sheet, request.import);
    if (!decision.problem.empty()) {
        err << "dalvira: " << shown << ": " << decision.problem << "\n";
        return kReportUnreadable;
    }
    const core::ScoreCases cases = core::readScoreCases(*source(), sheet, decision.choice);
    if (!cases.error.empty()) {
        err << "dalvira: " << shown << " " << cases.error << "\n";
        return kReportTableStops;
    }
    if (cases.mostSkipped()) {
        err << "dalvira: " << shown << ": " << cases.linesSkipped << " of "
            << cases.linesSkipped + cases.casesRead()
            << " lines of cases cannot be read, so the columns cannot be what was taken:";
        for (const auto& s : cases.firstSkipped)
            err << "\n  line " << s.line << ": " << s.reason;
        err << "\n";
        return kReportTableStops;
    }
    const auto& scores = cases.columns.front();
    const int groups = request.categories != 0
                           ? request.categories
                           : core::defaultGroupCount(scores.normal, scores.abnormal);
    const auto grouped = core::groupScores(scores.normal, scores.abnormal, groups,
                                           decision.choice.higherIsAbnormal);
    if (const auto overfull = core::overfullCategories(grouped); !overfull.empty()) {
        err << "dalvira: " << shown << ": category " << overfull.front()
            << " holds more than 9999 cases of one group; use more categories\n";
        return kReportTableStops;
    }

    core::TableFile table;
    const std::size_t slash = file.find_last_of('/');
    table.title = file == "-" ? std::string() : file.substr(slash + 1);
    if (const std::size_t dot = table.title.rfind('.'); dot != std::string::npos && dot > 0)
        table.title.erase(dot);
    for (const core::ScoreCategory& category : grouped) {
        table.normal.push_back(category.normal);
        table.abnormal.push_back(category.abnormal);
    }
    return reportOn(table, format,
                    sourceBlock(core::sourceFields(shown, sheet, decision.choice, cases), format),
                    out, err);
}

int runTable(const std::string& fileName, const std::string& format, std::istream& in,
             std::ostream& out, std::ostream& err) {
    const core::WholeFile whole = core::readWholeFile(fileName, in, core::kTableFileMaxBytes);
    if (!whole.error.empty()) return unreadable(err, fileName, whole.error);
    const core::TableFileResult table = core::readTable(whole.bytes);
    if (!table.table) {
        err << "dalvira: " << core::shownFileName(fileName) << ": " << table.error.text() << "\n";
        if (table.looksLikeScores)
            err << "dalvira: it looks like one case a line; for raw scores use --report --scores "
                << (fileName == "-" ? "-" : fileName) << "\n";
        return kReportUnreadable;
    }
    return reportOn(*table.table, format, {}, out, err);
}

// Memory running out while reading a huge file is a message, never an abort.
template <class Run>
int guarded(const std::string& file, std::ostream& err, Run&& run) {
    try {
        return run();
    } catch (const std::bad_alloc&) {
        err << "dalvira: " << core::shownFileName(file)
            << ": there is not enough memory to read it\n";
        return kReportTableStops;
    }
}

} // namespace

int runReport(const std::string& fileName, const std::string& format, std::istream& in,
              std::ostream& out, std::ostream& err) {
    return guarded(fileName, err, [&] { return runTable(fileName, format, in, out, err); });
}

int runScoresReport(const ScoresReportRequest& request, const std::string& format,
                    std::istream& in, std::ostream& out, std::ostream& err) {
    return guarded(request.file, err, [&] { return runScores(request, format, in, out, err); });
}

} // namespace dalvira
