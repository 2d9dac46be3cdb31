// The recompute order of the card write's data check on a fully populated
// settings set: every group with its nine choices and both special ones,
// all 50 destinations, every day pattern with its 15 change points, and
// specific days over the coming five years.
#include "store/DerivedFlags.h"
#include "store/bench/PopulatedSet.h"

#include <benchmark/benchmark.h>

namespace {

using mk::bench::Workspace;

void BM_CardWriteRecompute(benchmark::State& state)
{
    Workspace ws(state.range(0) != 0);
    for (auto _ : state)
        mk::recompute::beforeCardWrite();
    state.counters["steps"] =
        static_cast<double>(gdbData.scalarInt(QStringLiteral("SELECT COUNT(*) FROM tblGroupStep")));
}
BENCHMARK(BM_CardWriteRecompute)->ArgName("computeOnly")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The same after an edit, so that every run has rows to write and a commit
// that goes to the disk.
void BM_CardWriteRecomputeAfterEdit(benchmark::State& state)
{
    Workspace ws;
    int message = 0;
    for (auto _ : state) {
        state.PauseTiming();
        message = message ? 0 : 12;
        gdbData.exec(QStringLiteral("UPDATE tblGroup SET fldMessage = ?1 WHERE fldGroupNo = 2"), message);
        state.ResumeTiming();
        mk::recompute::beforeCardWrite();
    }
}
BENCHMARK(BM_CardWriteRecomputeAfterEdit)->Unit(benchmark::kMillisecond);

void BM_SettingLoader(benchmark::State& state)
{
    Workspace ws;
    for (auto _ : state)
        gsbGetSettingData();
}
BENCHMARK(BM_SettingLoader)->Unit(benchmark::kMillisecond);

// Each routine alone, as its own transaction.
template <void (*F)()>
void BM_One(benchmark::State& state)
{
    Workspace ws(true);
    for (auto _ : state)
        F();
}
BENCHMARK_TEMPLATE(BM_One, gsbSetSettingStatus)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_One, gsbSetMessageUse)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_One, gsbSetGroupUse)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_One, gsbSetGroupStatus)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_One, gsbSetPatternUse)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_One, gsbSetPatternStatus)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_One, gsbSetTelUse)->Unit(benchmark::kMillisecond);

} // namespace
