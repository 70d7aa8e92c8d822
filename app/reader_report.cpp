/*
 * Turns a reader study file, or three or more score columns of one file, into a written report and
 * the command line's exit status. runReaderStudyReport wraps runStudy so that running out of
 * memory becomes a message. runStudy reads the file and maps each reading outcome to a message and
 * a status; only a fully read study is analysed. writeScoreTests builds the same kind of study
 * from score columns, so both paths end in write, which renders the document and returns what
 * written says of the flush.
 */
#include "reader_report.h"

#include "report_command.h"

#include "core/report/report_writers.h"
#include "core/report/reports.h"

#include <iostream>
#include <new>

namespace dalvira {
namespace {

// The study's report in the format asked for.
int write(const core::ReaderStudyAnalysis& analysis, const std::vector<core::SourceField>& source,
          const std::string& format, std::ostream& out, std::ostream& err) {
    core::writeDocument(out, core::reportReaderStudy(analysis, source), core::reportFormat(format));
    return written(out, err);
}

// The option that gives each column.
const char* optionOf(core::StudyColumn column) {
    switch (column) {
    case core::StudyColumn::Reader:
        return "--reader";
    case core::StudyColumn::Test:
        return "--test";
    case core::StudyColumn::Case:
        return "--case";
    case core::StudyColumn::Status:
        return "--status";
    case core::StudyColumn::Rating:
        return "--rating";
    }
    // Reached only for a value outside the listed columns; the message then gets an empty option.
    return "";
}

int runStudy(const ReaderStudyReportRequest& request, const std::string& format, std::istream& in,
             std::ostream& out, std::ostream& err) {
    // The shown name is computed once and used both in every message and as the name given to the
    // reader.
    const std::string shown = core::shownFileName(request.file);
    core::ByteSource source(request.file, in);
    const core::StudyFile read = core::readReaderStudy(source, shown, request.columns);
    // Unreadable and cancelled readings exit 2 with the reader's own words; a refused study exits
    // 1, as one that cannot be analysed.
    switch (read.outcome) {
    case core::StudyFile::Outcome::Read:
        break;
    case core::StudyFile::Outcome::Unreadable:
    case core::StudyFile::Outcome::Cancelled:
        err << "dalvira: " << shown << " " << read.problem << "\n";
        return kReportUnreadable;
    case core::StudyFile::Outcome::Undecided: {
        std::string give;
        // Each undecided column becomes its option, comma separated: Reader and Rating give
        // "--reader COLUMN, --rating COLUMN".
        for (const core::StudyColumn column : read.undecided)
            give += std::string(give.empty() ? "" : ", ") + optionOf(column) + " COLUMN";
        // An undecided coding replaces the column list, and an undecided decimal mark replaces
        // both, so only the last of these questions is asked.
        if (read.codingUndecided) give = "--abnormal VALUE to say which marks the abnormal cases";
        if (read.decimalUndecided) give = "--decimal point or --decimal comma";
        err << "dalvira: " << shown << ": " << read.problem << "; give " << give << "\n";
        return kReportUnreadable;
    }
    case core::StudyFile::Outcome::Refused:
        err << "dalvira: " << shown << ": " << read.problem << "\n";
        return kReportTableStops;
    }
    return write(core::analyseReaderStudy(*read.study, request.covariance), read.source, format,
                 out, err);
}

} // namespace

int runReaderStudyReport(const ReaderStudyReportRequest& request, const std::string& format,
                         std::istream& in, std::ostream& out, std::ostream& err) {
    // Memory running out on a huge file is a message, never an abort.
    try {
        return runStudy(request, format, in, out, err);
    } catch (const std::bad_alloc&) {
        err << "dalvira: " << core::shownFileName(request.file)
            << ": there is not enough memory to read it\n";
        return kReportTableStops;
    }
}

int writeScoreTests(const std::string& shown, const core::ScoreSheet& sheet,
                    const core::ImportChoice& choice, const core::ScoreCases& cases,
                    const std::string& format, std::ostream& out, std::ostream& err) {
    std::vector<std::string> names;
    for (const int k : choice.scores) {
        const std::string& name = sheet.columns[static_cast<std::size_t>(k)].name;
        // An unnamed column is named by its one-based position: index 2 becomes "column 3".
        names.push_back(name.empty() ? "column " + std::to_string(k + 1) : name);
    }
    const core::ReaderStudy study =
        core::studyOfScoreColumns(cases, names, choice.higherIsAbnormal);
    // Fewer than two normal or two abnormal cases leaves nothing to compare, so the run stops with
    // status 1 before any analysis.
    if (study.nNormal < 2 || study.nAbnormal() < 2) {
        err << "dalvira: " << shown
            << ": comparing the tests needs at least two normal and two abnormal cases\n";
        return kReportTableStops;
    }
    // Whether the file was read as a table or as scores, which every report says after its name.
    std::vector<core::SourceField> source = core::sourceFields(shown, sheet, choice, cases);
    // The reading goes second, right after the first field, or first when no field came back.
    source.insert(source.begin() + (source.empty() ? 0 : 1), {"reading", "Reading", "scores"});
    return write(core::analyseReaderStudy(study), source, format, out, err);
}

} // namespace dalvira
