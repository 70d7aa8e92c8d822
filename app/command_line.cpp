/*
 * Reads the command line into a Request before any toolkit object exists. parse walks argv once.
 * Plain words become arguments and "--" ends the options. A program option is looked up in the
 * table from options(), its value is taken by optionValue, and its row's apply function fills the
 * request. A toolkit option is skipped, keeping only -platform and -display, and anything else is
 * refused. answer and refuse mark the request as finished, which stops the walk; after a clean
 * walk checkInputs checks the options against each other and picks the table. usage prints the
 * same table, and missingDisplay combines the kept platform and display with the environment.
 */
#include "command_line.h"

#include "ui/common/version.h"

#include <algorithm>
#include <charconv>
#include <optional>

namespace dalvira::cli {
namespace {

// Ends the run with exit code 0 and the text on standard output, as --help and --version do.
void answer(Request& request, std::string text) {
    request.exit = true;
    request.exitCode = 0;
    request.out = std::move(text);
}

// Exit code 2 with the reason and the full usage on standard error; `out` is cleared so that only
// the refusal is printed.
void refuse(Request& request, const std::string& why) {
    request.exit = true;
    request.exitCode = 2;
    request.out.clear();
    request.err = std::string(kProgram) + ": " + why + "\n" + usage();
}

// Options the toolkit reads itself; those marked take the next word as their value.
struct ToolkitOption {
    // Matched exactly against the word, or against the part before '=' when the word has one.
    std::string_view name;
    bool takesValue;
    // A pointer to the Request field that keeps the value; null where the value is passed over.
    std::string Request::*keep = nullptr;
};
// Only -platform and -display keep their values, because missingDisplay needs them; the rest are
// accepted only so that parse does not call them unknown.
const ToolkitOption kToolkitOptions[] = {
    {"-platform", true, &Request::platform},
    {"-display", true, &Request::display},
    {"-platformpluginpath", true},
    {"-platformtheme", true},
    {"-plugin", true},
    {"-qwindowgeometry", true},
    {"-geometry", true},
    {"-qwindowtitle", true},
    {"-title", true},
    {"-qwindowicon", true},
    {"-icon", true},
    {"-style", true},
    {"-stylesheet", true},
    {"-session", true},
    {"-name", true},
    {"-reverse", false},
    {"-widgetcount", false},
    {"-nograb", false},
    {"-dograb", false},
    {"-sync", false},
};

// Takes the option at argv[i] if it is the toolkit's, moving i past its value.
bool takeToolkitOption(Request& request, int argc, const char* const* argv, int& i) {
    std::string_view word = argv[i];
    std::string_view value;
    bool inlineValue = false;
    // "-platform=xcb" becomes the word "-platform" and the value "xcb". An inline value on a flag
    // such as "-reverse=1" is accepted and then dropped, since flags keep nothing.
    if (const auto equals = word.find('='); equals != std::string_view::npos) {
        value = word.substr(equals + 1);
        word = word.substr(0, equals);
        inlineValue = true;
    }
    for (const ToolkitOption& option : kToolkitOptions) {
        if (word != option.name) continue;
        if (option.takesValue && !inlineValue) {
            // Returns true even when refusing, so parse does not also report the word as an
            // unknown option.
            if (i + 1 >= argc) {
                refuse(request, std::string(word) + " needs a value");
                return true;
            }
            // The next word is taken whatever it is, so "-platform -style" sets the platform to
            // "-style".
            value = argv[++i];
        }
        if (option.keep) request.*option.keep = std::string(value);
        return true;
    }
    // False sends the word back to parse, which refuses it as unknown.
    return false;
}

// A fraction strictly between 0 and 1 (or from 0 when `fromZero`), written with a decimal point.
std::optional<double> fraction(std::string_view text, bool fromZero) {
    double value = 0;
    // std::from_chars reads without regard to the locale, so only a decimal point is read; an
    // exponent form such as "5e-1" also parses.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end check rejects trailing text, so "0.5x" is refused rather than read as 0.5.
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return {};
    // Writing !(value < 1) also rejects "nan", where every comparison is false. Examples: 1 and
    // -0.2 are always refused, and 0 is accepted only when fromZero is set.
    if (!(value < 1) || value < 0 || (!fromZero && value == 0)) return {};
    return value;
}

// Applies a fraction option, or refuses it naming the range it takes.
std::function<void(Request&, std::string_view)>
fractionOption(std::optional<double> Request::*field, std::string name, bool fromZero) {
    // The name is captured by value because the lambda is stored in the static option table and
    // outlives this call.
    return [field, name, fromZero](Request& r, std::string_view text) {
        if (const auto value = fraction(text, fromZero))
            r.*field = *value;
        else
            refuse(r, name + (fromZero ? " takes a number from 0 up to (not including) 1"
                                       : " takes a number between 0 and 1"));
    };
}

// Checks presence only, not the value; the list holds each option once, except --score.
bool given(const Request& request, std::string_view option) {
    return std::find(request.given.begin(), request.given.end(), option) != request.given.end();
}

// Exactly one thing to read, and options only where they mean something.
void checkInputs(Request& request) {
    // --report may come without a file, as an empty string, so reportFile tells a table report
    // apart from a bare --report used with --scores or --readers.
    const bool reportFile = request.report && !request.report->empty();
    const bool report = request.report || request.scores || request.compare || request.readers;
    if (request.compare) {
        if (request.report || request.scores)
            return refuse(request,
                          "--compare reads its own two files, without --report or --scores");
        // The FIRST file is the value of --compare and SECOND is the one plain argument, so there
        // must be exactly one argument.
        if (request.arguments.size() != 1)
            return refuse(request, "--compare needs two files: --compare FIRST SECOND");
    }
    if (request.report && !reportFile && !request.scores && !request.readers)
        return refuse(request,
                      "option '--report' needs a file (or --scores FILE, or --readers FILE)");
    if (reportFile && request.scores)
        return refuse(request, "give the table (--report FILE) or the scores (--report --scores "
                               "FILE), not both");
    if (request.readers && (reportFile || request.scores || request.compare))
        return refuse(request, "--readers reads a reader study of its own, without a table or "
                               "scores");
    // In a report mode any argument is extra, so the first is named; otherwise the first is the
    // table and the second is named. "dalvira a b" names 'b', and "dalvira --report t a" names
    // 'a'.
    if (!request.compare && !request.arguments.empty() && (report || request.arguments.size() > 1))
        return refuse(request, "unexpected argument '" + request.arguments[report ? 0 : 1] +
                                   "': one file is read at a time");
    // Each group below ties options to the modes that read them; each check returns at the first
    // refusal, so only one reason is reported.
    for (const char* option : {"--score", "--higher", "--categories"})
        if (given(request, option) && !request.scores)
            return refuse(request, std::string("option '") + option + "' goes with --scores FILE");
    for (const char* option : {"--status", "--abnormal"})
        if (given(request, option) && !request.scores && !request.readers)
            return refuse(request, std::string("option '") + option +
                                       "' goes with --scores FILE or --readers FILE");
    for (const char* option : {"--reader", "--test", "--case", "--rating", "--covariance"})
        if (given(request, option) && !request.readers)
            return refuse(request, std::string("option '") + option + "' goes with --readers FILE");
    if (given(request, "--decimal") && !request.scores && !request.compare && !request.readers)
        return refuse(request,
                      "option '--decimal' goes with --scores FILE, --compare or --readers FILE");
    if (given(request, "--leave-out-other") && !request.scores && !request.compare)
        return refuse(request, "option '--leave-out-other' goes with --scores FILE or --compare");
    if (given(request, "--format") && !report)
        return refuse(request, "option '--format' goes with --report");
    for (const char* option :
         {"--bootstrap", "--seed", "--sensitivity-at", "--specificity-at", "--partial-specificity",
          "--partial-sensitivity", "--prevalence", "--thresholds"}) {
        if (!given(request, option)) continue;
        // The one-test options need a table or a single score column; with two --score columns
        // they are refused.
        if ((!reportFile && !request.scores) || request.score.size() > 1)
            return refuse(request, std::string("option '") + option +
                                       "' goes with the report of one test: --report FILE or "
                                       "--scores FILE with one score column");
    }
    if (request.partialSpecificity && request.partialSensitivity)
        return refuse(request, "give --partial-specificity or --partial-sensitivity, not both");
    // Intervals at a chosen rate and of a partial area are bootstrap ones: asked for alone, they
    // get the default run.
    if ((request.sensitivityAt || request.specificityAt || request.partialSpecificity ||
         request.partialSensitivity) &&
        request.bootstrap == 0)
        request.bootstrap = kDefaultReplicates;
    if (given(request, "--seed") && request.bootstrap == 0)
        return refuse(request, "option '--seed' goes with --bootstrap N");
    // categories is still 0 unless --categories was given, because its parser refuses anything
    // outside 5 to 10.
    if (request.score.size() > 1 && request.categories != 0)
        return refuse(request,
                      "--score columns compared together are not grouped: --categories does not "
                      "apply");
    // Reached only when every check passed; in compare mode the argument is the second file, not a
    // table.
    if (!request.arguments.empty() && !request.compare) request.table = request.arguments.front();
}

} // namespace

// True when `word` is one of the program's own options, so it cannot be another's value:
// "--report --scores FILE" gives --report no file of its own.
static bool namesOption(std::string_view word) {
    // With no '=', find gives npos and the whole word is kept, so both "--scores" and "--scores=f"
    // count as options.
    word = word.substr(0, word.find('='));
    for (const Option& option : options())
        if (option.name == word) return true;
    return false;
}

const std::vector<Option>& options() {
    // Built once on first use. Its row order is the order of the help text, and every lookup in
    // parse, findOption and namesOption scans it linearly.
    static const std::vector<Option> table = {
        {"--help", "", "show this help and exit",
         [](Request& r, std::string_view) { answer(r, usage()); }},
        {"--version", "", "show the version and exit",
         [](Request& r, std::string_view) {
             answer(r, std::string("Dalvira ") + version::kText + "\n");
         }},
        {"--report", "FILE", "print the report of the table in FILE (- for standard input)",
         [](Request& r, std::string_view file) { r.report = std::string(file); }, true},
        {"--compare", "FIRST",
         "compare FIRST with the SECOND file given after it (tables or "
         "scores, as independent samples)",
         [](Request& r, std::string_view file) { r.compare = std::string(file); }},
        {"--format", "FORMAT", "the report as text (the default), csv or json",
         [](Request& r, std::string_view format) {
             // An unknown format refuses the whole request rather than falling back to text.
             if (format == "text" || format == "csv" || format == "json")
                 r.format = std::string(format);
             else
                 refuse(r, "unknown report format \"" + std::string(format) +
                               "\" (use text, csv or json)");
         }},
        {"--scores", "FILE", "report on raw scores (one case a line), grouped into a table",
         [](Request& r, std::string_view file) { r.scores = std::string(file); }},
        {"--status", "COLUMN",
         "the status (truth) column of --scores or --readers (a name or number)",
         [](Request& r, std::string_view column) { r.status = std::string(column); }},
        {"--score", "COLUMN", "the score column of --scores (more than once: tests compared)",
         [](Request& r, std::string_view column) { r.score.emplace_back(column); }},
        {"--abnormal", "VALUE", "the status value of the abnormal cases for --scores or --readers",
         [](Request& r, std::string_view value) { r.abnormal = std::string(value); }},
        {"--higher", "WHICH", "higher scores are more 'abnormal' (the default) or 'normal'",
         [](Request& r, std::string_view which) {
             // When --higher is absent, higherIsAbnormal stays unset, and the choice between its
             // help's default and an explicit choice is left to the reader of the request.
             if (which == "abnormal" || which == "normal")
                 r.higherIsAbnormal = which == "abnormal";
             else
                 refuse(r, "--higher takes 'abnormal' or 'normal'");
         }},
        {"--readers", "FILE",
         "report on a reader study: one reading a line, every reader every case",
         [](Request& r, std::string_view file) { r.readers = std::string(file); }},
        {"--reader", "COLUMN", "the reader column of --readers (a header name or number)",
         [](Request& r, std::string_view column) { r.reader = std::string(column); }},
        {"--test", "COLUMN", "the test (treatment, modality) column of --readers",
         [](Request& r, std::string_view column) { r.test = std::string(column); }},
        {"--case", "COLUMN", "the case column of --readers",
         [](Request& r, std::string_view column) { r.caseColumn = std::string(column); }},
        {"--rating", "COLUMN", "the rating column of --readers",
         [](Request& r, std::string_view column) { r.rating = std::string(column); }},
        {"--covariance", "METHOD", "the areas' covariance for --readers: delong or jackknife",
         [](Request& r, std::string_view method) {
             if (method == "delong" || method == "jackknife")
                 r.covariance = std::string(method);
             else
                 refuse(r, "--covariance takes 'delong' or 'jackknife'");
         }},
        {"--decimal", "MARK",
         "the decimal mark of scores or ratings that read two ways: 'point' or 'comma'",
         [](Request& r, std::string_view mark) {
             if (mark == "point" || mark == "comma")
                 r.decimal = std::string(mark);
             else
                 refuse(r, "--decimal takes 'point' or 'comma'");
         }},
        {"--leave-out-other", "", "leave out the lines whose status is neither of the two values",
         [](Request& r, std::string_view) { r.leaveOutOther = true; }},
        {"--categories", "N", "the number of categories (5 to 10) for --scores",
         [](Request& r, std::string_view n) {
             // At most two digits, so std::stoi can neither throw nor overflow. "07" gives 7,
             // while "100", "" and "5a" give -1 and are refused below.
             const bool valid =
                 n.size() <= 2 && !n.empty() &&
                 std::all_of(n.begin(), n.end(), [](char c) { return c >= '0' && c <= '9'; });
             r.categories = valid ? std::stoi(std::string(n)) : -1;
             if (r.categories < 5 || r.categories > 10)
                 refuse(r, "--categories takes a number from 5 to 10");
         }},
        {"--bootstrap", "N",
         "stratified bootstrap intervals from N replicates (200 to 100000; 2000 is usual)",
         [](Request& r, std::string_view n) {
             int value = 0;
             const auto [end, error] = std::from_chars(n.data(), n.data() + n.size(), value);
             // A value like "1e3" stops the parse at 'e' and fails the end check; a number too
             // large for int gives an error code. Both are refused.
             if (n.empty() || error != std::errc() || end != n.data() + n.size() || value < 200 ||
                 value > 100000)
                 refuse(r, "--bootstrap takes a number of replicates from 200 to 100000");
             else
                 r.bootstrap = value;
         }},
        {"--seed", "S", "the bootstrap's seed (a whole number), for the same intervals again",
         [](Request& r, std::string_view s) {
             std::uint64_t value = 0;
             // For an unsigned type, from_chars takes neither '-' nor '+', so "-1" is refused
             // instead of wrapping around.
             const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
             if (s.empty() || error != std::errc() || end != s.data() + s.size())
                 refuse(r, "--seed takes a whole number from 0 to 18446744073709551615");
             else
                 r.seed = value;
         }},
        {"--sensitivity-at", "SP", "the sensitivity at specificity SP, with a bootstrap interval",
         fractionOption(&Request::sensitivityAt, "--sensitivity-at", false)},
        {"--specificity-at", "SE", "the specificity at sensitivity SE, with a bootstrap interval",
         fractionOption(&Request::specificityAt, "--specificity-at", false)},
        {"--partial-specificity", "LOW", "the partial area over specificity from LOW to 1",
         fractionOption(&Request::partialSpecificity, "--partial-specificity", true)},
        {"--partial-sensitivity", "LOW", "the partial area over sensitivity from LOW to 1",
         fractionOption(&Request::partialSensitivity, "--partial-sensitivity", true)},
        {"--prevalence", "P", "predictive values (PPV, NPV) at prevalence P",
         fractionOption(&Request::prevalence, "--prevalence", false)},
        {"--thresholds", "WHICH",
         "the thresholds CSV and JSON list: 'some' (the default: the text report's and about a "
         "hundred along the curve) or 'all'",
         [](Request& r, std::string_view which) {
             // Any other word is refused, so allThresholds changes only on 'all' or 'some'.
             if (which == "all" || which == "some")
                 r.allThresholds = which == "all";
             else
                 refuse(r, "--thresholds takes 'some' or 'all'");
         }},
    };
    return table;
}

std::string usage() {
    std::string text = "Usage: " + std::string(kProgram) +
                       " [OPTION]... [TABLE]\n"
                       "ROC analysis of rated data.\n\nOptions:\n";
    for (const Option& option : options()) {
        std::string left = "  ";
        left += option.name;
        if (!option.value.empty()) {
            left += ' ';
            left += option.value;
        }
        // The name column is padded to 24 characters. A longer one, such as "
        // --partial-specificity LOW" at 27, gets two spaces instead, so that its help still stands
        // apart.
        if (left.size() < 24)
            left.resize(24, ' ');
        else
            left += "  ";
        text += left + std::string(option.help) + "\n";
    }
    return text;
}

namespace {

// Notes `name` as given; false (and the request refused) when it was given before: only
// --score may come again, one column for each test compared.
bool noteGiven(Request& request, std::string_view name) {
    // Counted over the options noted so far, before this one is added.
    const auto times = std::count(request.given.begin(), request.given.end(), name);
    // --score may repeat, one column per test compared; a second --format, for instance, is
    // refused.
    if (times > 0 && name != "--score") {
        refuse(request, "option '" + std::string(name) + "' is given more than once");
        return false;
    }
    request.given.emplace_back(name);
    return true;
}

// The value of `option`, written `word` at argv[i]: after '=' or the next word (then i moves on
// to it); empty for a flag. None, with the request refused, where it is missing or not allowed.
std::optional<std::string_view> optionValue(Request& request, const Option& option,
                                            std::string_view word, int argc,
                                            const char* const* argv, int& i) {
    // findOption matched only the part before '=', so a word longer than the name carries
    // "=VALUE".
    const std::string_view name = option.name;
    if (name.size() < word.size()) {
        if (option.value.empty()) {
            refuse(request, "option '" + std::string(name) + "' takes no value");
            return std::nullopt;
        }
        // Skips the '=' as well: "--format=csv" gives "csv", and "--format=" gives an empty value,
        // which the option's own check then refuses.
        return word.substr(name.size() + 1);
    }
    // A flag given without '=' takes no following word.
    if (option.value.empty()) return std::string_view();
    // An option of the program's where the value belongs is not taken as the value.
    if (i + 1 < argc && !namesOption(argv[i + 1])) return std::string_view(argv[++i]);
    // Only --report gets here without a value; it is applied as an empty file name.
    if (option.valueOptional) return std::string_view();
    refuse(request, "option '" + std::string(name) + "' needs a value");
    return std::nullopt;
}

// Matched exactly, so abbreviations such as "--rep" are not recognised.
const Option* findOption(std::string_view name) {
    for (const Option& option : options())
        if (option.name == name) return &option;
    return nullptr;
}

} // namespace

Request parse(int argc, const char* const* argv) {
    Request request;
    bool optionsEnd = false;
    // The walk stops at the first answer or refusal, so later words are never read.
    for (int i = 1; i < argc && !request.exit; ++i) {
        const std::string_view word = argv[i];
        // A lone "-" is shorter than 2 and counts as an argument, which lets it name standard
        // input.
        if (optionsEnd || word.size() < 2 || word[0] != '-') {
            request.arguments.emplace_back(word);
        } else if (word == "--") {
            optionsEnd = true;
        } else if (const Option* option = findOption(word.substr(0, word.find('=')))) {
            // On a repeat, noteGiven has already refused, and `continue` ends the loop through the
            // exit check.
            if (!noteGiven(request, option->name)) continue;
            // The value's own check happens inside apply, which may refuse in turn.
            if (const auto value = optionValue(request, *option, word, argc, argv, i))
                option->apply(request, *value);
        } else if (!takeToolkitOption(request, argc, argv, i)) {
            refuse(request, "unknown option '" + std::string(word) + "'");
        }
    }
    // checkInputs runs only for a request that was neither answered nor refused.
    if (request.exit) return request;
    checkInputs(request);
    return request;
}

std::string missingDisplay(const Request& request, const Environment& env) {
#if defined(__APPLE__) || defined(_WIN32)
    (void)request;
    (void)env;
    return {}; // the desktop is always there
#else
    // The first platform asked for decides ("xcb;wayland", "xcb:option=..." name lists).
    std::string platform = request.platform.empty() ? env("QT_QPA_PLATFORM") : request.platform;
    // Keeps the first entry and drops its options: "wayland-egl;xcb" gives "wayland-egl", and
    // "xcb:foo" gives "xcb".
    platform = platform.substr(0, platform.find(';'));
    platform = platform.substr(0, platform.find(':'));
    // An empty name counts as both, since the toolkit may then choose either X11 or Wayland.
    const bool x11 = platform.empty() || platform == "xcb";
    const bool wayland = platform.empty() || platform.starts_with("wayland");
    if (!x11 && !wayland) return {}; // offscreen, vnc, framebuffers: nothing to connect to

    const std::string display = request.display.empty() ? env("DISPLAY") : request.display;
    // With X11 possible, a DISPLAY from the environment or from -display is enough.
    if (x11 && !display.empty()) return {};
    if (wayland && !env("WAYLAND_DISPLAY").empty()) return {};
    // Reached only when neither variable is set and either platform could be used.
    if (x11 && wayland) return "no display: DISPLAY and WAYLAND_DISPLAY are not set";
    return x11 ? "no display: DISPLAY is not set" : "no display: WAYLAND_DISPLAY is not set";
#endif
}

} // namespace dalvira::cli
