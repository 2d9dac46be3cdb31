// The card image writer resolves sixty months (this year to this year + 4)
// in one go; the calendar screens resolve one month per page.
#include "store/Clock.h"
#include "store/Database.h"
#include "store/Schedule.h"

#include <QDate>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// A working copy of Master.dat with a weekly base and a specific day a week.
struct WorkingCopy {
    QTemporaryDir dir;
    WorkingCopy()
    {
        const QString path = dir.filePath(QStringLiteral("MKENL-PC.dat"));
        QFile::copy(QStringLiteral(MK_BUILD_SHARE_DIR "/Master.dat"), path);
        // QFile::copy also copies the permissions, so a read-only Master.dat would give a copy
        // that the updates below could not write.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        gdbData.open(path);
        gdbData.exec(QStringLiteral("PRAGMA synchronous = OFF"));
        gdbData.exec(QStringLiteral("UPDATE tblBase SET fldPattern = fldWeek"));
        // One transaction around the inserts saves a commit for each row.
        sql::Transaction tx(gdbData);
        // From 3 January 2024 in steps of 7 days to the end of 2028 makes 261 rows.
        for (QDate d(2024, 1, 3); d.year() < 2029; d = d.addDays(7))
            gdbData.exec(QStringLiteral("INSERT INTO tblYear VALUES (?1, ?2, ?3, 9, 'x')"), d.year(), d.month(), d.day());
        tx.commit();
        // The fixed clock puts today in 2024, the first of the five years that the benchmarks
        // resolve.
        mk::Clock::setFixed(QDateTime(QDate(2024, 1, 1), QTime(0, 0)));
    }
    // This body runs before the member dir is destroyed, so the database is closed before its
    // folder is removed. The clock is global and has to go back for whatever runs next.
    ~WorkingCopy()
    {
        gdbData.close();
        mk::Clock::setSystem();
    }
};

void BM_ResolveSixtyMonths(benchmark::State& state)
{
    WorkingCopy copy;
    // Loaded once outside the timed loop, so only the resolving of 5 x 12 = 60 months is measured.
    const mk::ScheduleRows rows = mk::loadScheduleRows(2024);
    std::vector<std::uint8_t> codes;
    QStringList names;
    for (auto _ : state) {
        for (int y = 2024; y < 2029; ++y)
            for (int m = 1; m <= 12; ++m)
                mk::resolveMonth(rows, y, m, codes, names, false);
        benchmark::DoNotOptimize(codes.data());
    }
}
BENCHMARK(BM_ResolveSixtyMonths)->Unit(benchmark::kMicrosecond);

void BM_OpenAndResolveSixtyMonths(benchmark::State& state)
{
    WorkingCopy copy;
    std::vector<std::uint8_t> codes;
    QStringList names;
    for (auto _ : state) {
        // Opening and closing sit inside the timed loop here, so the difference from
        // BM_ResolveSixtyMonths shows what they add to the same sixty months.
        gsbOpenScheduleData(true);
        for (int y = 2024; y < 2029; ++y)
            for (int m = 1; m <= 12; ++m)
                gsbGetScheduleData(y, m, codes, names, false);
        gsbOpenScheduleData(false);
        benchmark::DoNotOptimize(codes.data());
    }
}
BENCHMARK(BM_OpenAndResolveSixtyMonths)->Unit(benchmark::kMicrosecond);

} // namespace
