/*
 * Starts the program: parses the command line, answers on the terminal any request that ends at
 * once or asks for a report, and only otherwise starts the windowed application. The parsed
 * request is turned into the import choices and one-test options that the report runners take.
 * When several report options are given, the first found wins, in the order scores, readers,
 * compare, report. A window is attempted only when missingDisplay returns an empty message.
 */
#include "application.h"
#include "command_line.h"
#include "reader_report.h"
#include "report_command.h"

#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <iostream>

int main(int argc, char** argv) {
    // Answered before the toolkit starts: these work from scripts and without a display.
    const dalvira::cli::Request request = dalvira::cli::parse(argc, argv);
    // A request that ends here prints both of the parser's texts as they are, even an empty one,
    // and returns the parser's status.
    if (request.exit) {
        std::fputs(request.out.c_str(), stdout);
        std::fputs(request.err.c_str(), stderr);
        return request.exitCode;
    }
    // The score-file choices are shared: the scores report and the comparison take them whole, and
    // the reader study copies its decimal mark.
    dalvira::core::ImportRequest import;
    import.status = request.status;
    import.scores.assign(request.score.begin(), request.score.end());
    import.abnormal = request.abnormal;
    import.higherIsAbnormal = request.higherIsAbnormal;
    // An empty value keeps the import's default decimal mark; any value other than "comma" means
    // point.
    if (!request.decimal.empty())
        import.decimal = request.decimal == "comma" ? dalvira::core::DecimalMark::Comma
                                                    : dalvira::core::DecimalMark::Point;
    import.leaveOutOther = request.leaveOutOther;
    dalvira::OneTestOptions oneTest;
    oneTest.allThresholds = request.allThresholds;
    oneTest.marker.replicates = request.bootstrap;
    if (request.seed) oneTest.marker.seed = *request.seed;
    oneTest.marker.specificity = request.sensitivityAt;
    oneTest.marker.sensitivity = request.specificityAt;
    // When both partial ranges are given, the sensitivity range is set second and replaces the
    // specificity one.
    if (request.partialSpecificity)
        oneTest.marker.partialArea = dalvira::core::PartialAreaRange{
            dalvira::core::PartialAreaFocus::Specificity, *request.partialSpecificity};
    if (request.partialSensitivity)
        oneTest.marker.partialArea = dalvira::core::PartialAreaRange{
            dalvira::core::PartialAreaFocus::Sensitivity, *request.partialSensitivity};
    oneTest.marker.prevalence = request.prevalence;
    if (request.scores) {
        dalvira::ScoresReportRequest scores;
        scores.file = *request.scores;
        scores.categories = request.categories;
        scores.import = import;
        return dalvira::runScoresReport(scores, request.format, std::cin, std::cout, std::cerr,
                                        oneTest);
    }
    if (request.readers) {
        dalvira::ReaderStudyReportRequest study;
        study.file = *request.readers;
        study.columns.columns = {request.reader, request.test, request.caseColumn, request.status,
                                 request.rating};
        study.columns.abnormal = request.abnormal;
        study.columns.decimal = import.decimal;
        study.covariance = request.covariance == "jackknife"
                               ? dalvira::core::StudyCovariance::Jackknife
                               : dalvira::core::StudyCovariance::DeLong;
        return dalvira::runReaderStudyReport(study, request.format, std::cin, std::cout, std::cerr);
    }
    // The compare option holds the first file; the second is the first positional argument.
    if (request.compare)
        return dalvira::runCompareReport({*request.compare, request.arguments.front()},
                                         request.format, std::cin, std::cout, std::cerr, import);
    if (request.report)
        return dalvira::runReport(*request.report, request.format, std::cin, std::cout, std::cerr,
                                  oneTest);
    // The environment is read through a callback, and an unset variable reads as empty; a
    // non-empty answer is the reason no window can open.
    const std::string noDisplay = dalvira::cli::missingDisplay(request, [](const char* name) {
        const char* value = std::getenv(name);
        return std::string(value ? value : "");
    });
    if (!noDisplay.empty()) {
        std::fprintf(stderr, "%s: %s\n", dalvira::cli::kProgram.data(), noDisplay.c_str());
        return 1;
    }

    // Qt requires this policy to be set before the application object is constructed.
    QApplication::setHighDpiScaleFactorRoundingPolicy(
        Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
    dalvira::Application application(argc, argv);
    // A table named on the command line is handed over now and opened after the splash.
    if (!request.table.empty())
        application.openTableAfterSplash(QString::fromLocal8Bit(request.table.c_str()));
    // The first window opens once the event loop runs.
    QTimer::singleShot(0, &application, [&application] { application.openDefaultWindow(); });
    return application.exec();
}
