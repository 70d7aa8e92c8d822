// Window timings on the offscreen platform: the real windows over recording doubles, so no
// dialog ever waits. Run: build/bench/ui_bench
#include "support/test_app.h"
#include "support/worked_examples.h"

#include "ui/common/app_context.h"
#include "ui/graph/graph_wnd.h"
#include "ui/info/about_wnd.h"
#include "ui/main/control_wnd.h"
#include "ui/main/controls.h"

#include <QPushButton>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace dalvira;
using namespace dalvira::test;

namespace {

ControlWnd* mainWithFirstExample() {
    ControlWnd* main = launchToMainWindow();
    const WorkedExample& example = firstExample();
    for (std::size_t i = 0; i < example.normal.size(); ++i) {
        main->Normal[int(i) + 1]->setText(qText(example.normal[i]));
        main->Nnormal[int(i) + 1]->setText(qText(example.abnormal[i]));
    }
    main->CalcBtn->click();
    return main;
}

void closeGraph() {
    delete App()->existing(WindowKind::Graph);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Pressing Graph until the new window is on screen with its picture drawn.
void BM_GraphPressedToWindowShown(benchmark::State& run) {
    ControlWnd* main = mainWithFirstExample();
    for (auto _ : run) {
        main->GraphBtn->click();
        if (!QTest::qWaitForWindowExposed(App()->existing(WindowKind::Graph)))
            run.SkipWithError("graph window never shown");
        run.PauseTiming();
        closeGraph();
        run.ResumeTiming();
    }
}
BENCHMARK(BM_GraphPressedToWindowShown)->Unit(benchmark::kMillisecond);

// One graph page printed to a PDF file, dialog left out.
void BM_PrintGraphPageToPdf(benchmark::State& run) {
    ControlWnd* main = mainWithFirstExample();
    main->GraphBtn->click();
    auto* graph = static_cast<GraphWnd*>(App()->existing(WindowKind::Graph));
    QTemporaryDir folder;
    auto saved = std::move(App()->services.printer);
    App()->services.printer = std::make_unique<platform::PdfFilePrinter>(folder.filePath("g.pdf"));
    for (auto _ : run)
        graph->PrintBtn->click();
    App()->services.printer = std::move(saved);
    closeGraph();
}
BENCHMARK(BM_PrintGraphPageToPdf)->Unit(benchmark::kMillisecond);

// The main window built and on screen.
void BM_ControlWndShown(benchmark::State& run) {
    resetApplication();
    for (auto _ : run) {
        ControlWnd* main = ControlWnd::shared();
        if (!QTest::qWaitForWindowExposed(main)) run.SkipWithError("main window never shown");
        run.PauseTiming();
        resetApplication();
        run.ResumeTiming();
    }
}
BENCHMARK(BM_ControlWndShown)->Unit(benchmark::kMillisecond);

// The Description window built, its document loaded and styled, and on screen.
void BM_DescriptionWindowShown(benchmark::State& run) {
    ControlWnd* main = mainWithFirstExample();
    (void)main;
    for (auto _ : run) {
        QWidget* description = App()->shared(WindowKind::Description);
        if (!QTest::qWaitForWindowExposed(description)) run.SkipWithError("never shown");
        run.PauseTiming();
        delete description;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        run.ResumeTiming();
    }
}
BENCHMARK(BM_DescriptionWindowShown)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    TestApp testApp(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    resetApplication();
    return 0;
}
