#pragma once

#include "core/input/reader_study.h"
#include "core/input/score_import.h"
#include "core/stats/reader_study_analysis.h"

#include <iosfwd>
#include <string>
#include <vector>

// The reports of tests compared on the same cases by more than one reader, or by more than two
// tests: a reader study file, and three or more score columns of one file.
namespace dalvira {

// A reader study ("-" reads standard input), its columns as given and the covariance asked for.
struct ReaderStudyReportRequest {
    std::string file;
    core::StudyRequest columns;
    core::StudyCovariance covariance = core::StudyCovariance::DeLong;
};

// Reads the study and prints its analysis in `format` ("text", "csv" or "json"). Exit status
// as the other reports: 2 when the file cannot be read or a column or the coding must be given,
// 1 when the study cannot be analysed (the design is not fully crossed...) or the report not
// written.
int runReaderStudyReport(const ReaderStudyReportRequest& request, const std::string& format,
                         std::istream& in, std::ostream& out, std::ostream& err);

// Three or more score columns of one file (`shown` as messages call it), the same cases,
// compared as one reader's tests by DeLong's test of equal areas, after what was read.
int writeScoreTests(const std::string& shown, const core::ScoreSheet& sheet,
                    const core::ImportChoice& choice, const core::ScoreCases& cases,
                    const std::string& format, std::ostream& out, std::ostream& err);

} // namespace dalvira
