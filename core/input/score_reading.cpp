#include "score_reading.h"

#include "core/text/number_text.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

namespace dalvira::core {
namespace {

// Runs one stage, the memory running out in it a problem of the file rather than an abort.
template <class Stage> void guarded(ScoreFile& file, bool inCases, Stage&& stage) {
    try {
        stage();
    } catch (const std::bad_alloc&) {
        file.cases = {};
        file.problem = ScoreProblem{ScoreProblem::Kind::OutOfMemory, {}, inCases};
    }
}

ScoreProblem fileProblem(const std::string& error, bool changed, bool inCases) {
    return {changed ? ScoreProblem::Kind::Changed : ScoreProblem::Kind::Unreadable, error, inCases};
}

// The survey's problems, as a file's: cancelled, unreadable or changed.
void noteSurveyProblem(ScoreFile& file, bool cancelled) {
    if (cancelled)
        file.problem = ScoreProblem{ScoreProblem::Kind::Cancelled, {}, false};
    else if (!file.sheet.error.empty())
        file.problem = fileProblem(file.sheet.error, file.sheet.changed, false);
}

// The cases' problems, as a file's.
void noteCasesProblem(ScoreFile& file) {
    if (file.cases.cancelled)
        file.problem = ScoreProblem{ScoreProblem::Kind::Cancelled, {}, true};
    else if (!file.cases.error.empty())
        file.problem = fileProblem(file.cases.error, file.cases.changed, true);
    else if (file.cases.mostSkipped())
        file.problem = ScoreProblem{ScoreProblem::Kind::MostSkipped, {}, true};
}

// A progress that remembers being told to stop, which the reading itself reports only as an
// error text.
struct WatchedProgress {
    const ReadProgress& progress;
    bool cancelled = false;
    ReadProgress callback() {
        if (!progress) return {};
        return [this](std::uint64_t bytes) {
            cancelled = !progress(bytes);
            return !cancelled;
        };
    }
};

} // namespace

ScoreFile surveyScoreFile(ByteSource& source, const ReadProgress& progress) {
    ScoreFile file;
    WatchedProgress watched{progress};
    guarded(file, false, [&] {
        file.sheet = surveyScores(source, watched.callback());
        noteSurveyProblem(file, watched.cancelled);
    });
    return file;
}

void decideScoreFile(ScoreFile& file, const ImportRequest& request) {
    file.decision = decideImport(file.sheet, request);
    if (file.decision.refused)
        file.problem = ScoreProblem{ScoreProblem::Kind::Refused, file.decision.problem, false};
    else if (!file.decision.decided())
        file.problem = ScoreProblem{ScoreProblem::Kind::Question, {}, false};
}

void readScoreFileCases(ScoreFile& file, ByteSource& source, const ReadProgress& progress) {
    guarded(file, true, [&] {
        file.cases = readScoreCases(source, file.sheet, file.decision.choice, progress);
        noteCasesProblem(file);
    });
}

ScoreFile readScoreFile(const std::string& path, std::istream& standardInput,
                        const ImportRequest& request, const ReadProgress& progress) {
    ScoreFile file;
    // One reading looks the file over and reads its cases with the choice its first megabyte
    // decides; a second is needed only when the whole file decides otherwise.
    std::optional<ImportChoice> readWith;
    const auto firstReading = [&](ByteSource& source) {
        file.readings = 1;
        WatchedProgress watched{progress};
        guarded(file, false, [&] {
            SurveyedCases read = surveyAndReadScores(source, request, watched.callback());
            file.sheet = std::move(read.sheet);
            file.cases = std::move(read.cases);
            readWith = std::move(read.readWith);
            file.readings = read.readings;
            noteSurveyProblem(file, watched.cancelled);
        });
    };
    // Standard input can be read only once: the first reading reads it as it comes, refusing it
    // at the first sign that it is no text, and keeps a copy in a temporary file in case a
    // second reading is needed.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> copy(nullptr, &std::fclose);
    if (path == "-") {
        copy.reset(std::tmpfile());
        if (!copy) {
            file.problem = fileProblem(std::string("cannot be kept for its second reading: ") +
                                           (errno ? std::strerror(errno) : "no temporary file"),
                                       false, false);
            return file;
        }
        ByteSource source("-", standardInput);
        source.copyTo(copy.get());
        firstReading(source);
        if (!file.problem && std::fflush(copy.get()) != 0)
            file.problem = fileProblem(std::string("could not be kept for its second reading: ") +
                                           std::strerror(errno),
                                       false, false);
        if (file.problem && file.problem->text == "is empty")
            file.problem->text = "is empty: nothing was given on it";
    } else {
        ByteSource source(path, standardInput);
        firstReading(source);
    }
    if (file.problem) {
        file.cases = {};
        return file;
    }
    decideScoreFile(file, request);
    if (!file.problem && readWith && readsAlike(*readWith, file.decision.choice)) {
        noteCasesProblem(file);
        return file;
    }
    file.cases = {};
    if (file.problem) return file;
    const auto again = copy ? std::make_unique<ByteSource>(copy.get())
                            : std::make_unique<ByteSource>(path, standardInput);
    ++file.readings;
    readScoreFileCases(file, *again, progress);
    return file;
}

std::string mostLinesSkipped(const ScoreCases& cases) {
    std::string out = std::to_string(cases.linesSkipped) + " of " +
                      std::to_string(cases.linesSkipped + cases.casesRead()) +
                      " lines of cases cannot be read, so the columns cannot be what was taken:";
    for (const ScoreCases::Skipped& skipped : cases.firstSkipped)
        out += "\n  line " + std::to_string(skipped.line) + ": " + skipped.reason;
    return out;
}

} // namespace dalvira::core
