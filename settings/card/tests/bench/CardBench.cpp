// Card image writer and reader on a fully populated settings set: every
// destination, every selection and tree step, 30 day patterns of 15 change
// points, the annual timer with specific days and 25 holidays.
#include "card/CardImageReader.h"
#include "card/CardImageWriter.h"
#include "store/Database.h"
#include "store/DerivedFlags.h"
#include "store/ErrorReport.h"
#include "store/Globals.h"
#include "store/SettingData.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// The hooks pass this fixed moment to the writer and the reader in place of the system clock, so
// runs on different days do the same work. The dated rows in fillEverything start in the same
// year, 2025.
const QDateTime kNow(QDate(2025, 3, 14), QTime(9, 26, 53));

// Owns the temporary folder that gsAppPath points to, with the master database already in it. The
// work database is not opened here: freshDatabase has to run before gdbData is used. The folder
// goes when this object does, so the benchmarks close gdbData first.
struct Workspace {
    QTemporaryDir dir;
    mk::card::CardHooks hooks;
    Workspace()
    {
        mk::setTerminator([] { std::abort(); });
        gsAppPath = dir.path() + u'/';
        QFile::copy(QStringLiteral(MK_BUILD_SHARE_DIR "/Master.dat"), gsAppPath + mk::kMasterDbName);
        hooks.now = [] { return kNow; };
    }
    void freshDatabase() const
    {
        gfnfCreateDataBase(gsAppPath + mk::kWorkDbName);
        gsbOpenDataBase(gdbData, gsAppPath + mk::kWorkDbName);
        // Keeps SQLite from waiting for the disk, which would blur the timings. The setting
        // belongs to the connection, so it is issued again after each open.
        gdbData.exec(QStringLiteral("PRAGMA synchronous = OFF"));
    }
};

// Needs a newly created, open database, because the INSERTs add to the rows already there. One
// transaction spares a commit per statement.
void fillEverything()
{
    sql::Transaction tx(gdbData);
    for (int no : {202, 203, 204, 205, 206})
        gdbData.exec(QStringLiteral("UPDATE tblSetting SET fldValue = 1 WHERE fldSetNo = ?1"), no);
    gdbData.exec(QStringLiteral("UPDATE tblSetting SET fldValue = 0 WHERE fldSetNo = 132"));
    for (int n = 1; n <= 50; ++n)
        gdbData.exec(QStringLiteral("UPDATE tblTelephone SET fldTelephone = ?1, fldTelType = 2, fldComment = ?2 "
                                    "WHERE fldTelNo = ?3"),
                     QStringLiteral("0312345%1").arg(n, 3, 10, QChar(u'0')), QStringLiteral("転送先その%1").arg(n), n);
    for (int n = 101; n <= 105; ++n)
        gdbData.exec(QStringLiteral("UPDATE tblTelephone SET fldTelephone = '0451112222', fldTelType = 71, "
                                    "fldComment = '夜間' WHERE fldTelNo = ?1"),
                     n);
    // `s` is text because a step is keyed either by a dialled digit or by a label, for a timeout
    // or a wrong choice.
    auto step = [](int g, const QString& s, int to) {
        gdbData.exec(QStringLiteral("INSERT INTO tblGroupStep (fldGroupNo, fldSelectNo, fldTransNo, fldMsgCall, "
                                    "fldMsgArrival) VALUES (?1, ?2, ?3, 61, 71)"),
                     g, s, to);
    };
    for (int g = 1; g <= 5; ++g) {
        gdbData.exec(QStringLiteral("UPDATE tblGroup SET fldMessage = ?1 WHERE fldGroupNo = ?2"), 10 + g, g);
        // The modulo keeps targets within telephone numbers 1 to 50 filled above. Group 1, digit 1
        // gives 10 % 50 + 1 = 11; group 5, digit 9 gives 54 % 50 + 1 = 5. The 45 steps all get
        // different targets.
        for (int s = 1; s <= 9; ++s)
            step(g, QString::number(s), (g * 9 + s) % 50 + 1);
        step(g, QStringLiteral("時間切れ"), 1);
        step(g, QStringLiteral("誤選択"), 2);
    }
    step(100, QStringLiteral("時間切れ"), 3);
    // Multiples of ten are skipped, which leaves 90 groups. Groups 101 to 109 get only a message;
    // the other 81 get nine digit steps each, 729 in all.
    for (int g = 101; g <= 199; ++g) {
        if (g % 10 == 0)
            continue;
        gdbData.exec(QStringLiteral("UPDATE tblGroup SET fldMessage = 31, fldAnsOnly = 0 WHERE fldGroupNo = ?1"), g);
        if (g >= 111)
            for (int d = 1; d <= 9; ++d)
                step(g, QString::number(d), (g + d) % 50 + 1);
    }
    for (int p = 1; p <= 30; ++p) {
        gdbData.exec(QStringLiteral("UPDATE tblDayPattern SET fldComment = ?1 WHERE fldNo = ?2"),
                     QStringLiteral("パターン%1").arg(p), p);
        // Change points fall at 0:30, 1:30 and so on to 14:30, with the mode alternating so that
        // neighbouring steps differ.
        for (int h = 0; h < 15; ++h)
            gdbData.exec(QStringLiteral("INSERT INTO tblDayStep (fldPatternNo, fldHour, fldMinute, fldComment, "
                                        "fldStepMode) VALUES (?1, ?2, 30, '', ?3)"),
                         p, h, h % 2 ? 17 : 1);
    }
    for (int w = 1; w <= 7; ++w)
        gdbData.exec(QStringLiteral("UPDATE tblBase SET fldPattern = ?1 WHERE fldWeek = ?1"), w);
    // Sixty dated rows, using patterns 10 (January) to 21 (December), all among the 30 set up
    // above.
    for (int y = 2025; y <= 2029; ++y)
        for (int m = 1; m <= 12; ++m)
            gdbData.exec(QStringLiteral("INSERT INTO tblYear (fldYear, fldMonth, fldDay, fldPattern, fldComment) "
                                        "VALUES (?1, ?2, 15, ?3, '')"),
                         y, m, 9 + m);
    for (int d = 1; d <= 8; ++d)
        gdbData.exec(QStringLiteral("INSERT INTO tblSyukujitu (fldMonth, fldDay, fldName, fldComment, fldSyukujitu, "
                                    "fldMonday) VALUES (12, ?1, '休業日', '', 8, 8)"),
                     20 + d);
    tx.commit();
    // Both calls come after the inserts, since plain SQL changed the rows without them.
    gsbGetSettingData();
    mk::recompute::beforeCardWrite();
}

void BM_MakeCardImage(benchmark::State& state)
{
    Workspace ws;
    ws.freshDatabase();
    fillEverything();
    // Only building the image is timed; DoNotOptimize keeps the unused result from being optimised
    // away.
    for (auto _ : state)
        benchmark::DoNotOptimize(mk::card::makeCardImage(true, true, true, true, ws.hooks));
    gdbData.close();
}
BENCHMARK(BM_MakeCardImage)->Unit(benchmark::kMillisecond);

// The image file is written once from the full set, then each iteration loads it into a new
// database.
void BM_LoadCardData(benchmark::State& state)
{
    Workspace ws;
    ws.freshDatabase();
    fillEverything();
    const QString file = gsAppPath + QStringLiteral("Temp.dat");
    if (pfnlMakeCardData(file, true, true, true, false, ws.hooks) != 0)
        state.SkipWithError("the image could not be written");
    for (auto _ : state) {
        // Recreating the database is left out of the timing, and no load starts on rows left by
        // the one before.
        state.PauseTiming();
        ws.freshDatabase();
        gsbGetSettingData();
        state.ResumeTiming();
        if (pfnlLoadCardData(file, true, true, true, true, ws.hooks) != 0)
            state.SkipWithError("the image was refused");
    }
    gdbData.close();
}
BENCHMARK(BM_LoadCardData)->Unit(benchmark::kMillisecond);

} // namespace
