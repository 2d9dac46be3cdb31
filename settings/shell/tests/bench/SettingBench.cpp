// Opening the settings editor on the full catalogue and a populated set,
// and switching its tabs.
#include "store/bench/PopulatedSet.h"
#include "shell/ui/frmSetting.h"

#include <QApplication>
#include <QPushButton>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using mk::bench::Workspace;

QApplication& app()
{
    static int argc = 1;
    static char name[] = "shell_setting_bench";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication a(argc, argv);
    return a;
}

void BM_OpenEditor(benchmark::State& state)
{
    app();
    Workspace ws;
    for (auto _ : state) {
        auto f = std::make_unique<mk::frmSetting>();
        f->msbShowForm(nullptr, 0, 0);
        benchmark::DoNotOptimize(f->selectedTab());
        state.PauseTiming();
        f.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenEditor)->Unit(benchmark::kMillisecond);

void BM_SwitchTab(benchmark::State& state)
{
    app();
    Workspace ws;
    auto f = std::make_unique<mk::frmSetting>();
    f->msbShowForm(nullptr, 0, 0);
    int tab = 0;
    for (auto _ : state) {
        tab = (tab + 1) % 3;  // the general entry's enabled tabs: lines, selection transfer, answer-only
        f->optSetting[static_cast<size_t>(tab)]->click();
    }
}
BENCHMARK(BM_SwitchTab)->Unit(benchmark::kMillisecond);

} // namespace
