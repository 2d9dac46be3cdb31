// One redraw of each flow chart on a fully populated settings set: the
// drawing alone (recompute and the three passes), and the screen's redraw
// with the view applied to its widgets and the chart painted offscreen.
#include "shell/FlowChart.h"
#include "store/bench/PopulatedSet.h"
#include "shell/ui/frmShowFlow.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

namespace {

using mk::bench::Workspace;

void BM_DrawFlow(benchmark::State& state)
{
    Workspace ws;
    const int mode = int(state.range(0));
    mk::flow::FlowView v = mk::flow::initialView(gsAppPath + mk::kMasterDbName, false, false);
    mk::flow::drawFlow(v, 0);
    for (auto _ : state)
        mk::flow::drawFlow(v, mode);
}
BENCHMARK(BM_DrawFlow)->ArgName("mode")->DenseRange(1, 5)->Unit(benchmark::kMillisecond);

QApplication& app()
{
    static int argc = 1;
    static char name[] = "shell_flow_bench";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication a(argc, argv);
    return a;
}

void BM_RedrawScreen(benchmark::State& state)
{
    app();
    Workspace ws;
    const int mode = int(state.range(0));
    mk::frmShowFlow form;
    form.formLoad();
    form.msbShowForm(nullptr, mode);
    QWidget* pic = form.picFlow[size_t(mode - 1)];
    QImage img(pic->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        form.psbDrawFlow(mode);
        pic->render(&img);
    }
}
BENCHMARK(BM_RedrawScreen)->ArgName("mode")->DenseRange(1, 5)->Unit(benchmark::kMillisecond);

} // namespace
