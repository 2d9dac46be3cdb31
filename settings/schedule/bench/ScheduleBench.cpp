// The schedule screens on a fully populated settings set (every pattern with
// 15 change points, every group with steps, specific days over five years):
// selecting a pattern in the day-pattern editor (recompute, step list,
// chart), filling the calendar's four months, and one scroll step.
#include "store/Database.h"
#include "store/ErrorReport.h"
#include "store/Globals.h"
#include "store/Clock.h"
#include "schedule/ui/frmPattern.h"
#include "schedule/ui/frmSchedule.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

void populate()
{
    sql::Transaction tx(gdbData);
    for (int no = 202; no <= 206; ++no)
        gdbData.exec(QStringLiteral("UPDATE tblSetting SET fldValue = 1 WHERE fldSetNo = ?1"), no);
    for (int g = 1; g <= 5; ++g) {
        gdbData.exec(QStringLiteral("UPDATE tblGroup SET fldMessage = ?1 WHERE fldGroupNo = ?2"), 10 + g, g);
        for (int c = 1; c <= 9; ++c)
            gdbData.exec(QStringLiteral("INSERT INTO tblGroupStep (fldGroupNo, fldSelectNo, fldTransNo, fldMsgCall, "
                                        "fldMsgArrival) VALUES (?1, ?2, ?3, 0, 0)"),
                         g, QString::number(c), (g * 9 + c) % 50 + 1);
    }
    for (int no = 101; no <= 105; ++no)
        gdbData.exec(QStringLiteral("UPDATE tblTelephone SET fldTelephone = '0399990000' WHERE fldTelNo = ?1"), no);
    gdbData.exec(QStringLiteral("DELETE FROM tblDayStep"));
    static const int modes[] = {17, 1, 49, 33, 18, 2, 50};
    for (int p = 1; p <= 30; ++p)
        for (int i = 0; i < 15; ++i)
            gdbData.exec(QStringLiteral("INSERT INTO tblDayStep VALUES (?1, ?2, ?3, '', ?4)"), p, i, 30,
                         i % 2 ? 0 : modes[(p + i) % 7]);
    for (int y = 0; y < 5; ++y)
        for (int d = 1; d <= 28; d += 3)
            for (int mo = 1; mo <= 12; ++mo)
                gdbData.exec(QStringLiteral("INSERT INTO tblYear VALUES (?1, ?2, ?3, ?4, '')"), 2026 + y, mo, d,
                             9 + (d + mo) % 22);
    tx.commit();
}

// One offscreen application and one populated working set for every benchmark.
struct Fixture {
    QTemporaryDir dir;
    Fixture()
    {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "schedule_bench";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);
        mk::setTerminator([] { throw mk::ProgramTerminated(); });
        mk::Clock::setFixed(QDateTime(QDate(2026, 1, 10), QTime(9, 0)));
        gsAppPath = dir.path() + QStringLiteral("/");
        QFile::copy(QStringLiteral(MK_BUILD_SHARE_DIR "/Master.dat"), gsAppPath + mk::kMasterDbName);
        QFile(gsAppPath + mk::kMasterDbName).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        gfnfCreateDataBase(gsAppPath + mk::kWorkDbName);
        gsbOpenDataBase(gdbData, gsAppPath + mk::kWorkDbName);
        populate();
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

void BM_SelectPattern(benchmark::State& state)
{
    fixture();
    auto* form = new mk::frmPattern;
    form->msbShowForm(nullptr, 1);
    int n = 1;
    for (auto _ : state) {
        n = n % 30 + 1;
        form->optPattern_Click(n);
        QCoreApplication::processEvents();
    }
    delete form;
}
BENCHMARK(BM_SelectPattern)->Unit(benchmark::kMillisecond);

// Showing four months (positions cycle through the range).
void BM_CalendarFill(benchmark::State& state)
{
    fixture();
    auto* form = new mk::frmSchedule;
    form->msbShowForm(nullptr, QDateTime(QDate(2026, 1, 10), QTime(9, 0)));
    int v = 1;
    for (auto _ : state) {
        v = (v + 3) % 53 + 1;
        form->setPosition(v);  // four months not shown before
        QCoreApplication::processEvents();
    }
    delete form;
}
BENCHMARK(BM_CalendarFill)->Unit(benchmark::kMillisecond);

// One step of the scroll bar (one month on).
void BM_CalendarScrollStep(benchmark::State& state)
{
    fixture();
    auto* form = new mk::frmSchedule;
    form->msbShowForm(nullptr, QDateTime(QDate(2026, 1, 10), QTime(9, 0)));
    int v = 1;
    for (auto _ : state) {
        v = v % 56 + 1;
        form->setPosition(v);
        QCoreApplication::processEvents();
    }
    delete form;
}
BENCHMARK(BM_CalendarScrollStep)->Unit(benchmark::kMillisecond);

} // namespace
