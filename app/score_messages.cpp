/*
 * Words the problems met while reading a score file for the terminal and picks the exit status.
 * sayScoreProblem prints the file's shown name and then, depending on the problem's kind, either
 * the reader's own text, the question from optionQuestion, or a fixed sentence. It returns 2 where
 * a different command line could help and 1 otherwise. optionQuestion turns the import decision's
 * missing choice into the option the user must give, naming the candidate columns, the status
 * values, or the two readings of a decimal column.
 */
#include "score_messages.h"

#include "report_command.h"

#include "core/report/report_writing.h"

namespace dalvira {
namespace {

using Missing = core::ImportDecision::Missing;

// No single column was taken as `what`: none could be it (`none` says what it would hold), or
// several could, named so that the user can pick one with `option`.
std::string noSingleColumn(const core::ScoreSheet& sheet, const std::vector<int>& found,
                           const std::string& what, const std::string& option,
                           const std::string& none) {
    // With no candidate, the caller's `none` text explains what such a column would need to hold.
    if (found.empty()) return none + "; give " + option + " COLUMN";
    std::string names;
    // Candidates are listed by their shown names, in the order found, separated by commas.
    for (const int k : found)
        names +=
            (names.empty() ? "" : ", ") + sheet.columns[static_cast<std::size_t>(k)].shownName(k);
    return "more than one column could hold " + what + " (" + names + "); give " + option +
           " COLUMN";
}

} // namespace

std::string optionQuestion(const core::ScoreSheet& sheet, const core::ImportDecision& decision) {
    // Column indexes in the decision are positions in the sheet's columns.
    const auto column = [&](int k) -> const core::ColumnSummary& {
        return sheet.columns[static_cast<std::size_t>(k)];
    };
    // Shared by the coding and other-status questions: both name the chosen status column and its
    // two values, coding[0] then coding[1].
    const auto statusHolds = [&] {
        const int k = decision.choice.status;
        return "the status column " + column(k).shownName(k) + " holds " +
               core::quotedForMessage(decision.coding[0]) + " and " +
               core::quotedForMessage(decision.coding[1]);
    };
    // Nothing missing gives an empty string, so the caller prints no question.
    switch (decision.missing) {
    case Missing::Nothing:
        return {};
    case Missing::Status:
        return noSingleColumn(sheet, decision.candidates, "the status", "--status",
                              "no column holds a status (two values, one for the normal cases "
                              "and one for the abnormal)");
    case Missing::Score:
        return noSingleColumn(sheet, decision.candidates, "the score", "--score",
                              "no column holds scores (a number on every line)");
    case Missing::Coding:
        return statusHolds() + "; give --abnormal VALUE to say which marks the abnormal cases";
    case Missing::OtherStatus:
        return statusHolds() + ", and beside them " + core::valuesWithCounts(decision.otherStatus) +
               "; give --leave-out-other to leave those lines out";
    case Missing::Decimal:
        return "the score column " +
               column(decision.twoWaysColumn).shownName(decision.twoWaysColumn) +
               " can be read two ways: " + core::twoWaysText(decision.twoWays) +
               "; give --decimal point or --decimal comma";
    }
    // Reached only for a value outside the listed cases.
    return {};
}

int sayScoreProblem(const std::string& file, const core::ScoreFile& read, std::ostream& err) {
    using Kind = core::ScoreProblem::Kind;
    const core::ScoreProblem& problem = *read.problem;
    const std::string shown = core::plainText(core::shownFileName(file));
    // The name is printed first; unreadable and changed texts follow after a space, every other
    // message after a colon.
    err << "dalvira: " << shown;
    switch (problem.kind) {
    // These exit 2 only on a first reading of a file that did not change; once cases were read or
    // the file changed, the status is 1.
    case Kind::Unreadable:
    case Kind::Changed:
        err << " " << problem.text << "\n";
        // Read once already, a file that fails its second reading has nothing wrong in its
        // content that a command line could change; nor has one changed under the reading.
        return problem.inCases || problem.kind == Kind::Changed ? kReportTableStops
                                                                : kReportUnreadable;
    case Kind::Refused:
        err << ": " << problem.text << "\n";
        return kReportUnreadable;
    case Kind::Question:
        err << ": " << optionQuestion(read.sheet, read.decision) << "\n";
        return kReportUnreadable;
    // A file with most of its lines skipped is a data problem, not one an option can settle, so it
    // exits 1.
    case Kind::MostSkipped:
        err << ": " << core::mostLinesSkipped(read.cases) << "\n";
        return kReportTableStops;
    case Kind::OutOfMemory:
        err << ": there is not enough memory to read it\n";
        return kReportTableStops;
    case Kind::Cancelled:
        err << ": its reading was stopped\n";
        return kReportTableStops;
    }
    // Reached only for a kind outside the listed ones, which is treated as data that cannot be
    // used.
    return kReportTableStops;
}

} // namespace dalvira
