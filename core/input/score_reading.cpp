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

} // namespace

ScoreFile surveyScoreFile(ByteSource& source, const ReadProgress& progress) {
    ScoreFile file;
    bool cancelled = false;
    const ReadProgress watched = [&](std::uint64_t bytes) {
        cancelled = progress && !progress(bytes);
        return !cancelled;
    };
    guarded(file, false, [&] {
        file.sheet = surveyScores(source, progress ? watched : ReadProgress());
        if (cancelled)
            file.problem = ScoreProblem{ScoreProblem::Kind::Cancelled, {}, false};
        else if (!file.sheet.error.empty())
            file.problem = fileProblem(file.sheet.error, file.sheet.changed, false);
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
        if (file.cases.cancelled)
            file.problem = ScoreProblem{ScoreProblem::Kind::Cancelled, {}, true};
        else if (!file.cases.error.empty())
            file.problem = fileProblem(file.cases.error, file.cases.changed, true);
        else if (file.cases.mostSkipped())
            file.problem = ScoreProblem{ScoreProblem::Kind::MostSkipped, {}, true};
    });
}

ScoreFile readScoreFile(const std::string& path, std::istream& standardInput,
                        const ImportRequest& request, const ReadProgress& progress) {
    ScoreFile file;
    // Standard input can be read only once: the survey reads it as it comes, refusing it at the
    // first sign that it is no text, and keeps a copy in a temporary file for the second reading.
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
        file = surveyScoreFile(source, progress);
        if (!file.problem && std::fflush(copy.get()) != 0)
            file.problem = fileProblem(std::string("could not be kept for its second reading: ") +
                                           std::strerror(errno),
                                       false, false);
        if (file.problem && file.problem->text == "is empty")
            file.problem->text = "is empty: nothing was given on it";
    } else {
        ByteSource source(path, standardInput);
        file = surveyScoreFile(source, progress);
    }
    if (file.problem) return file;
    decideScoreFile(file, request);
    if (file.problem) return file;
    const auto again = copy ? std::make_unique<ByteSource>(copy.get())
                            : std::make_unique<ByteSource>(path, standardInput);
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
