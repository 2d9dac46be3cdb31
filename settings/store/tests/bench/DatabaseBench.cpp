// Speed of the working-database routines the user waits for: New, the
// open-time migration, compaction before save, and a pool lookup.
#include "store/Database.h"
#include "store/ErrorReport.h"
#include "store/Globals.h"
#include "store/ReadyCopy.h"
#include "store/TelData.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

struct Folder {
    QTemporaryDir dir;
    Folder()
    {
        gsbResetGlobals();
        gsAppPath = dir.path() + QLatin1Char('/');
        QFile::copy(QStringLiteral(MK_BUILD_SHARE_DIR "/Master.dat"), gsAppPath + mk::kMasterDbName);
    }
    QString work() const { return gsAppPath + mk::kWorkDbName; }
};

// New as a first start makes it (built from Master.dat, which also keeps
// the ready copy) and as a later start does (written out from that copy).
void BM_CreateDataBase_Cold(benchmark::State& state)
{
    Folder f;
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(gsAppPath + mk::kReadyDbName);
        state.ResumeTiming();
        benchmark::DoNotOptimize(gfnfCreateDataBase(f.work()));
    }
}
BENCHMARK(BM_CreateDataBase_Cold)->Unit(benchmark::kMillisecond);

void BM_CreateDataBase_Warm(benchmark::State& state)
{
    Folder f;
    gfnfCreateDataBase(f.work());
    if (!QFile::exists(gsAppPath + mk::kReadyDbName))
        state.SkipWithError("no ready copy was kept");
    for (auto _ : state)
        benchmark::DoNotOptimize(gfnfCreateDataBase(f.work()));
}
BENCHMARK(BM_CreateDataBase_Warm)->Unit(benchmark::kMicrosecond);

void BM_UpdateDataBase(benchmark::State& state)
{
    Folder f;
    gfnfCreateDataBase(f.work());
    sql::Database db;
    db.open(f.work());
    for (auto _ : state)
        gsbUpdateDataBase(db);
}
BENCHMARK(BM_UpdateDataBase)->Unit(benchmark::kMillisecond);

void BM_CompactDataBase(benchmark::State& state)
{
    Folder f;
    gfnfCreateDataBase(f.work());
    for (auto _ : state)
        gsbCompactDataBase(f.work());
}
BENCHMARK(BM_CompactDataBase)->Unit(benchmark::kMillisecond);

// Sharing a destination that sits in the last pool slot.
void BM_SetTelDataShared(benchmark::State& state)
{
    Folder f;
    gfnfCreateDataBase(f.work());
    gsbOpenDataBase(gdbData, f.work());
    for (int i = 1; i <= 50; ++i)
        gdbData.exec(QStringLiteral("UPDATE tblTelephone SET fldTelephone = ?1, fldTelType = 4 WHERE fldTelNo = ?2"),
                     QString::number(1000 + i), i);
    for (auto _ : state) {
        TelData t{0, QString(), QStringLiteral("1050"), 4, 0};
        benchmark::DoNotOptimize(pfnfSetTelData(t));
    }
    gsbCloseDataBase(gdbData);
}
BENCHMARK(BM_SetTelDataShared)->Unit(benchmark::kMicrosecond);

} // namespace
