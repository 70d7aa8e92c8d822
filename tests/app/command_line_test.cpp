/*
 * Checks the command-line parser against a table of argument lists. Each list comes with the stop
 * flag, the exit code and pieces of standard output and error that it must give. The file then
 * checks the fields a parsed Request carries, that the usage text names every option, and how
 * missingDisplay judges a display from environment variables and words. Every case goes through
 * parseWords, which puts the program name in front, so the words are exactly what follows it on a
 * command line. The table shows three outcomes: status 0 with text on standard output for help and
 * version, status 2 with a message on standard error for anything refused, and no stop when the
 * program should run on.
 */
#include "app/command_line.h"
#include "ui/common/version.h"

#include <gtest/gtest.h>

#include <map>

using namespace dalvira::cli;

namespace {

// Builds argc and argv from the words. Inserting the program name first makes argc one more than
// the words given: {"--help"} becomes argc 2 with argv[1] "--help".
Request parseWords(std::vector<const char*> words) {
    words.insert(words.begin(), "dalvira");
    return parse(static_cast<int>(words.size()), words.data());
}

// One row of the table: exit is whether parsing asks the program to stop, and code is the status
// it then gives. A run that goes on expects code 0.
struct Case {
    const char* name;
    std::vector<const char*> words;
    bool exit;
    int code;
    const char* out; // a part of standard output, or null for none at all
    const char* err; // a part of standard error, or null for none at all
};

// clang-format off
const Case kCases[] = {
    {"nothing", {}, false, 0, nullptr, nullptr},
    {"help", {"--help"}, true, 0, "Usage: dalvira", nullptr},
    {"version", {"--version"}, true, 0, "Dalvira " DALVIRA_VERSION_TEXT "\n", nullptr},
    {"first answer wins", {"--version", "--bogus"}, true, 0, "Dalvira " DALVIRA_VERSION_TEXT, nullptr},
    {"unknown", {"--bogus"}, true, 2, nullptr, "unknown option '--bogus'\nUsage: dalvira"},
    {"unknown short", {"-x"}, true, 2, nullptr, "unknown option '-x'"},
    {"flag with a value", {"--help=yes"}, true, 2, nullptr, "takes no value"},
    {"a table to open", {"table.csv"}, false, 0, nullptr, nullptr},
    {"two tables", {"a.csv", "b.csv"}, true, 2, nullptr, "unexpected argument 'b.csv'"},
    {"toolkit options pass",
     {"-platform", "offscreen", "-style=fusion", "-reverse"},
     false,
     0,
     nullptr,
     nullptr},
    {"toolkit option missing its value", {"-platform"}, true, 2, nullptr, "-platform needs"},
    {"report without its file", {"--report"}, true, 2, nullptr, "'--report' needs a file"},
    {"report of scores", {"--report", "--scores", "s.csv", "--categories", "7"}, false, 0,
     nullptr, nullptr},
    {"categories out of range", {"--scores", "s.csv", "--categories", "11"}, true, 2, nullptr,
     "--categories takes a number from 5 to 10"},
    {"categories not a number", {"--scores", "s.csv", "--categories", "x"}, true, 2, nullptr,
     "--categories takes"},
    {"columns and coding of scores",
     {"--report", "--scores", "s.csv", "--status", "2", "--score", "pct", "--abnormal", "yes",
      "--higher", "normal"},
     false, 0, nullptr, nullptr},
    {"a second file for the report", {"--report", "a.csv", "b.csv"}, true, 2, nullptr,
     "unexpected argument 'b.csv': one file is read at a time"},
    {"a table and scores", {"--report", "t.csv", "--scores", "s.csv"}, true, 2, nullptr,
     "not both"},
    {"categories without scores", {"--report", "t.csv", "--categories", "7"}, true, 2, nullptr,
     "option '--categories' goes with --scores FILE"},
    {"a column without scores", {"--report", "t.csv", "--status", "x"}, true, 2, nullptr,
     "option '--status' goes with --scores FILE"},
    {"an option where a value belongs", {"--format", "--report", "x.csv"}, true, 2, nullptr,
     "option '--format' needs a value"},
    {"an unknown format", {"--report", "x.csv", "--format", "xml"}, true, 2, nullptr,
     "unknown report format \"xml\" (use text, csv or json)"},
    {"a format without a report", {"--format", "csv"}, true, 2, nullptr,
     "option '--format' goes with --report"},
    {"a format twice", {"--report", "x.csv", "--format", "csv", "--format", "json"}, true, 2,
     nullptr, "option '--format' is given more than once"},
    {"a direction that is neither", {"--scores", "s.csv", "--higher", "up"}, true, 2, nullptr,
     "--higher takes 'abnormal' or 'normal'"},
    {"three score columns compared", {"--scores", "s.csv", "--score", "a", "--score", "b", "--score", "c"},
     false, 0, nullptr, nullptr},
    {"a reader study with its columns",
     {"--report", "--readers", "r.csv", "--reader", "who", "--test", "2", "--case", "id",
      "--status", "truth", "--rating", "5", "--abnormal", "yes", "--covariance", "jackknife"},
     false, 0, nullptr, nullptr},
    {"a covariance that is neither", {"--readers", "r.csv", "--covariance", "bootstrap"}, true, 2,
     nullptr, "--covariance takes 'delong' or 'jackknife'"},
    {"a study's column without a study", {"--scores", "s.csv", "--reader", "who"}, true, 2,
     nullptr, "option '--reader' goes with --readers FILE"},
    {"a covariance without a study", {"--report", "t.csv", "--covariance", "delong"}, true, 2,
     nullptr, "option '--covariance' goes with --readers FILE"},
    {"a study and scores", {"--readers", "r.csv", "--scores", "s.csv"}, true, 2, nullptr,
     "--readers reads a reader study of its own"},
    {"a study and a table", {"--report", "t.csv", "--readers", "r.csv"}, true, 2, nullptr,
     "--readers reads a reader study of its own"},
    {"a rating twice", {"--readers", "r.csv", "--rating", "4", "--rating", "5"}, true, 2,
     nullptr, "option '--rating' is given more than once"},
    {"a decimal mark and other lines left out",
     {"--report", "--scores", "s.csv", "--decimal", "comma", "--leave-out-other"}, false, 0,
     nullptr, nullptr},
    {"a decimal mark for a comparison", {"--compare", "a.csv", "b.csv", "--decimal=point"}, false,
     0, nullptr, nullptr},
    {"a decimal mark that is neither", {"--scores", "s.csv", "--decimal", "dot"}, true, 2, nullptr,
     "--decimal takes 'point' or 'comma'"},
    {"a decimal mark for a reader study", {"--report", "--readers", "r.csv", "--decimal", "comma"},
     false, 0, nullptr, nullptr},
    {"a decimal mark without scores", {"--report", "t.csv", "--decimal", "comma"}, true, 2,
     nullptr, "option '--decimal' goes with --scores FILE, --compare or --readers FILE"},
    {"other lines left out without scores", {"--leave-out-other", "t.csv"}, true, 2, nullptr,
     "option '--leave-out-other' goes with --scores FILE or --compare"},
};
// clang-format on

class CommandLine : public testing::TestWithParam<Case> {};

// A null out or err demands that the stream be empty, so a case that expects only an error also
// proves nothing reached standard output. A non-null one need only appear somewhere in it.
TEST_P(CommandLine, AnswersOrRunsOn) {
    const Case& c = GetParam();
    const Request r = parseWords(c.words);
    EXPECT_EQ(r.exit, c.exit);
    EXPECT_EQ(r.exitCode, c.code);
    EXPECT_EQ(r.out.empty(), !c.out) << r.out;
    EXPECT_EQ(r.err.empty(), !c.err) << r.err;
    if (c.out) {
        EXPECT_NE(r.out.find(c.out), std::string::npos) << r.out;
    }
    if (c.err) {
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    }
}

// Test names may hold only letters, digits and underscores, so every other character becomes '_':
// "a study's column without a study" turns into "a_study_s_column_without_a_study". Two case names
// that differ only in such characters would give the same test name.
INSTANTIATE_TEST_SUITE_P(Table, CommandLine, testing::ValuesIn(kCases), [](const auto& info) {
    std::string name = info.param.name;
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return name;
});

// Reads the fields of parsed requests. An absent --report tests false, and "-" names standard
// input. --format may come before --report. Left unset, the format is "text", the covariance
// "delong" and the decimal mark an empty string. Each --score adds one column, in the order given.
TEST(CommandLine, ReportTakesItsFileAndFormat) {
    const Request plain = parseWords({});
    EXPECT_FALSE(plain.report);
    const Request report = parseWords({"--format=csv", "--report", "-"});
    EXPECT_FALSE(report.exit);
    EXPECT_EQ(report.report, "-");
    EXPECT_EQ(report.format, "csv");
    EXPECT_EQ(parseWords({"--report", "t.csv"}).format, "text");
    const Request scores = parseWords({"--report", "--scores", "s.csv", "--categories=6"});
    EXPECT_EQ(scores.scores, "s.csv");
    EXPECT_EQ(scores.categories, 6);
    EXPECT_EQ(scores.decimal, "");
    EXPECT_FALSE(scores.leaveOutOther);
    const Request marked =
        parseWords({"--report", "--scores", "s.csv", "--decimal", "comma", "--leave-out-other"});
    EXPECT_EQ(marked.decimal, "comma");
    EXPECT_TRUE(marked.leaveOutOther);
    EXPECT_EQ(parseWords({"table.csv"}).table, "table.csv");
    const Request study = parseWords({"--report", "--readers", "r.csv", "--case=id", "--test",
                                      "modality", "--reader", "1", "--rating", "score"});
    EXPECT_EQ(study.readers, "r.csv");
    EXPECT_EQ(study.caseColumn, "id");
    EXPECT_EQ(study.test, "modality");
    EXPECT_EQ(study.reader, "1");
    EXPECT_EQ(study.rating, "score");
    EXPECT_EQ(study.covariance, "delong");
    EXPECT_EQ(parseWords({"--scores", "s", "--score", "a", "--score", "b", "--score", "c"}).score,
              (std::vector<std::string>{"a", "b", "c"}));
}

// Each option in options() must have its name somewhere in usage(), so an option added to the list
// without a line of help fails here.
TEST(CommandLine, UsageListsEveryOption) {
    for (const Option& option : options())
        EXPECT_NE(usage().find(option.name), std::string::npos) << option.name;
}

// One environment as a name-to-value map, extra command-line words, and whether a display should
// count as reachable.
struct DisplayCase {
    std::map<std::string, std::string> env;
    std::vector<const char*> words;
    bool reachable;
};

// missingDisplay returns an empty string when a display is reachable and otherwise a one-line
// reason. The table shows that a platform named in QT_QPA_PLATFORM decides which variable counts:
// "xcb" with only WAYLAND_DISPLAY set is unreachable. A "-platform offscreen" or "-display" on the
// command line needs no variable at all.
TEST(CommandLine, NoDisplayIsNamedNotCrashedInto) {
    // clang-format off
    const DisplayCase cases[] = {
        {{}, {}, false},
        {{{"DISPLAY", ":0"}}, {}, true},
        {{{"WAYLAND_DISPLAY", "wayland-0"}}, {}, true},
        {{{"QT_QPA_PLATFORM", "offscreen"}}, {}, true},
        {{{"QT_QPA_PLATFORM", "xcb"}, {"WAYLAND_DISPLAY", "wayland-0"}}, {}, false},
        {{{"QT_QPA_PLATFORM", "wayland;xcb"}, {"DISPLAY", ":1"}}, {}, false},
        {{}, {"-platform", "offscreen"}, true},
        {{}, {"-display", ":3"}, true},
    };
    // clang-format on
    for (const DisplayCase& c : cases) {
        // Stands in for the environment: a name absent from the case's map reads as an empty
        // string, as an unset variable would.
        const auto env = [&c](const char* name) {
            const auto it = c.env.find(name);
            return it == c.env.end() ? std::string() : it->second;
        };
        const std::string why = missingDisplay(parseWords(c.words), env);
        EXPECT_EQ(why.empty(), c.reachable) << why;
        EXPECT_EQ(why.find('\n'), std::string::npos); // one line
    }
}

} // namespace
