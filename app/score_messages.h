#pragma once

#include "core/input/score_reading.h"

#include <ostream>
#include <string>

// What stops the reading of a score file, said on the terminal in the command line's terms: a
// choice the file leaves open names the option that gives it.
namespace dalvira {

// The question a decision leaves open, naming its option: "the status column \"group\"
// (column 1) holds \"A\" and \"B\"; give --abnormal VALUE to say which marks the abnormal
// cases". Empty when nothing is open.
std::string optionQuestion(const core::ScoreSheet& sheet, const core::ImportDecision& decision);

// Says why `file` gave no cases, "dalvira: " first, and returns the exit status it calls for.
int sayScoreProblem(const std::string& file, const core::ScoreFile& read, std::ostream& err);

} // namespace dalvira
