#pragma once

#include "core/input/score_import.h"

#include <cstdint>
#include <istream>
#include <optional>
#include <string>

// A score file read from end to end in one place, for the command line and the windows alike:
// looked over, decided, and its cases read, each stage saying in neutral terms why it stops.
// Who shows the stop words it: the command line names its options, a window its controls.
namespace dalvira::core {

// Why a score file gave no cases.
struct ScoreProblem {
    enum class Kind {
        Unreadable,  // the file cannot be read as a file of cases; `text` says why
        Changed,     // it changed while it was read; `text` is kChangedWhileRead
        Refused,     // what was given cannot be used; `text` says why
        Question,    // the file leaves a choice open: the decision's `missing` says which
        MostSkipped, // most lines of cases could not be read: the cases say which
        OutOfMemory, // the memory ran out while reading it
        Cancelled,   // the reading was stopped before its end
    };
    Kind kind = Kind::Unreadable;
    // For Unreadable and Changed, what is said of the file after its name ("is empty"); for
    // Refused, the reason ("there is no column \"x\" ...").
    std::string text;
    // The problem came in the second reading, after the file had been looked over.
    bool inCases = false;
};

// A score file as far as it was read: the sheet, the decision and the cases, or the problem
// that stopped it (the stages before it stand).
struct ScoreFile {
    ScoreSheet sheet;
    ImportDecision decision;
    ScoreCases cases;
    std::optional<ScoreProblem> problem;
    // How many times the file was read: once when its first megabyte settles the choice the
    // whole file makes, twice when a later line changes it.
    int readings = 0;
};

// Looks the file over: the sheet, or Unreadable, Changed, OutOfMemory or Cancelled.
ScoreFile surveyScoreFile(ByteSource& source, const ReadProgress& progress = {});
// Decides the columns and coding from the sheet and what `request` gives: Refused or Question
// when the decision leaves something undone.
void decideScoreFile(ScoreFile& file, const ImportRequest& request);
// Reads the cases with the decision's choice: Changed, Unreadable, MostSkipped, OutOfMemory or
// Cancelled when no cases stand.
void readScoreFileCases(ScoreFile& file, ByteSource& source, const ReadProgress& progress = {});

// All three stages over the file at `path` ("-" reads `standardInput`, kept in a temporary
// file in case a second reading is needed), in one reading where the first megabyte decides
// what the whole file does.
ScoreFile readScoreFile(const std::string& path, std::istream& standardInput,
                        const ImportRequest& request, const ReadProgress& progress = {});

// Most lines of cases could not be read, in one sentence with the first of them, a line each:
// "5 of 7 lines of cases cannot be read, so the columns cannot be what was taken:\n  line 4: ...".
std::string mostLinesSkipped(const ScoreCases& cases);

} // namespace dalvira::core
