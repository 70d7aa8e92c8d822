#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The command line, read before the toolkit starts, so that --help and --version answer
// without a display and a missing display is reported instead of crashing the toolkit.
// Plain C++: it runs before any application object exists.
namespace dalvira::cli {

inline constexpr std::string_view kProgram = "dalvira";
// The bootstrap replicates an interval at a chosen rate or a partial area gets when --bootstrap
// is not given.
inline constexpr int kDefaultReplicates = 2000;

// What the command line asks for. Options fill in the fields they own.
struct Request {
    bool exit = false; // answered already: print `out` and `err`, end with `exitCode`
    int exitCode = 0;
    std::string out; // for standard output
    std::string err; // for standard error

    std::optional<std::string> report;    // --report FILE: print the report, open no window
    std::string format = "text";          // --format of that report
    std::optional<std::string> scores;    // --scores FILE: the report of raw scores, grouped
    int categories = 0;                   // --categories N for that grouping; 0 picks for itself
    std::string status;                   // --status COLUMN of the scores or the study
    std::vector<std::string> score;       // --score COLUMN, once, or more to compare tests
    std::string abnormal;                 // --abnormal VALUE of the status
    std::optional<bool> higherIsAbnormal; // --higher abnormal|normal
    std::string decimal;                  // --decimal point|comma of the scores
    bool leaveOutOther = false;           // --leave-out-other: lines of other status values
    std::optional<std::string> compare;   // --compare FIRST SECOND: the first; the second is
                                          // the one argument
    std::optional<std::string> readers;   // --readers FILE: the report of a reader study
    std::string reader;                   // its --reader, --test, --case, --rating COLUMNs
    std::string test;
    std::string caseColumn;
    std::string rating;
    std::string covariance = "delong"; // --covariance of the areas: delong or jackknife
    // What a report of one test adds (a table, or one score column):
    int bootstrap = 0;                        // --bootstrap N replicates; 0 for none
    std::optional<std::uint64_t> seed;        // --seed S of the bootstrap
    std::optional<double> sensitivityAt;      // --sensitivity-at SP: sensitivity where Sp = SP
    std::optional<double> specificityAt;      // --specificity-at SE: specificity where Se = SE
    std::optional<double> partialSpecificity; // --partial-specificity LOW: from LOW to 1
    std::optional<double> partialSensitivity; // --partial-sensitivity LOW
    std::optional<double> prevalence;         // --prevalence P: predictive values at P
    bool allThresholds = false;               // --thresholds all: every threshold in CSV, JSON
    std::string table;                        // a table file to open in the main window

    std::vector<std::string> given; // the options given, once each, for checks across them

    std::string platform;               // the toolkit's -platform value, if given
    std::string display;                // the toolkit's -display value, if given
    std::vector<std::string> arguments; // words that are not options, in order
};

// One option of the program: `--name`, or `--name VALUE` when `value` names a value (also
// written `--name=VALUE`). Add an option by adding a row to the table in command_line.cpp.
struct Option {
    std::string_view name;
    std::string_view value; // empty for a flag
    std::string_view help;
    std::function<void(Request&, std::string_view value)> apply;
    // The value may be left out (applied as empty): --report's file may come with --scores.
    bool valueOptional = false;
};

const std::vector<Option>& options();

// The usage text: one line of synopsis, then one line per option.
std::string usage();

// Reads argv[1..argc-1]. The toolkit's own options (-platform, -style, ...) are let through
// for it to act on; anything else starting with '-' that is not in the table is an error.
Request parse(int argc, const char* const* argv);

// Why no window can be opened, or empty when a display looks reachable. `env` reads an
// environment variable (empty when unset).
using Environment = std::function<std::string(const char* name)>;
std::string missingDisplay(const Request& request, const Environment& env);

} // namespace dalvira::cli
