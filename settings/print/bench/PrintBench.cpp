// Speed of rendering the settings list to PDF (goal: well under 100 ms).
#include "store/Database.h"
#include "store/ErrorReport.h"
#include "store/Globals.h"
#include "print/RenderInput.h"
#include "store/SettingData.h"
#include "store/SettingState.h"

#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// Builds a populated set in a temporary folder and opens it through the globals gsAppPath and
// gdbData, so only one Set may live at a time. The destructor body runs before dir is destroyed:
// the database is closed before its folder is removed.
struct Set {
    QTemporaryDir dir;
    Set()
    {
        // The file names below are appended directly, so the path must end in a slash.
        gsAppPath = dir.path() + u'/';
        QFile::copy(QStringLiteral(MK_BUILD_SHARE_DIR "/Master.dat"), gsAppPath + mk::kMasterDbName);
        gfnfCreateDataBase(gsAppPath + mk::kWorkDbName);
        gsbOpenDataBase(gdbData, gsAppPath + mk::kWorkDbName);
        gsbGetSettingData();
    }
    ~Set() { gdbData.close(); }
};

void ensureApp()
{
    // QGuiApplication keeps references to argc and argv for as long as it lives, hence the
    // statics. The object is made once and shared by both benchmarks.
    static int argc = 1;
    static char name[] = "print_bench";
    static char* argv[] = {name, nullptr};
    // A platform chosen in the environment wins; otherwise offscreen lets the run do without a
    // display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (!qApp)
        new QGuiApplication(argc, argv);
}

void BM_SettingsReportToPdf(benchmark::State& state)
{
    ensureApp();
    Set set;
    gfService = true;
    mk::print::RenderRequest req;
    req.prefix = set.dir.filePath(QStringLiteral("settings"));
    req.choices.printMode = 3;
    req.choices.printNo = 1;
    req.choices.firstObject = false;   // every section
    // The set and the request are ready before the loop, so only the rendering is timed.
    for (auto _ : state) {
        QString error;
        const QStringList files = mk::print::renderOpenSet(req, QStringLiteral("bench.mkp"), &error);
        if (files.size() != 1)
            state.SkipWithError("no document");
    }
}
BENCHMARK(BM_SettingsReportToPdf)->Unit(benchmark::kMillisecond);

// Every list of a fully populated set: the batch with every answer mode,
// the schedule and debug mode on, then the card information.
void BM_EveryListToPdf(benchmark::State& state)
{
    ensureApp();
    Set set;
    const int year = QDate::currentDate().year();
    gdbData.exec(QStringLiteral("UPDATE tblGroup SET fldRegist = 1, fldMessage = 61"));
    gdbData.exec(QStringLiteral("UPDATE tblTelephone SET fldTelephone = '0312345678', fldTelType = 4, fldComment = '転送先', "
                                "fldUse = 1 WHERE fldTelNo BETWEEN 1 AND 50 OR fldTelNo BETWEEN 101 AND 105"));
    // 6 groups with 9 steps each give 54 rows; the step number goes in twice, first as text, then
    // as a number.
    for (int g : {1, 2, 3, 4, 5, 50})
        for (int s = 1; s <= 9; ++s)
            gdbData.exec(QStringLiteral("INSERT INTO tblGroupStep VALUES (?1, ?2, ?3, 61, 71)"), g, QString::number(s), s);
    for (int p = 1; p <= 30; ++p) {
        gdbData.exec(QStringLiteral("UPDATE tblDayPattern SET fldStep = 1 WHERE fldNo = ?1"), p);
        for (int h = 1; h <= 14; ++h)
            gdbData.exec(QStringLiteral("INSERT INTO tblDayStep VALUES (?1, ?2, 0, '', 17)"), p, h);
    }
    // One date a week from 1 January: the last lies 199 * 7 = 1393 days on, so the rows reach into
    // the third year after the current one.
    for (int i = 0; i < 200; ++i) {
        const QDate d = QDate(year, 1, 1).addDays(i * 7);
        gdbData.exec(QStringLiteral("INSERT INTO tblYear VALUES (?1, ?2, ?3, 9, '')"), d.year(), d.month(), d.day());
    }
    gdbData.exec(QStringLiteral("UPDATE tblMessage SET fldComment = ?1"), QString(200, u'あ'));
    gdbData.exec(QStringLiteral("ATTACH DATABASE ?1 AS src"), gsAppPath + mk::kMasterDbName);
    // Copies the columns and rows of the master's table, but no keys or indexes. The master is
    // attached only for this copy.
    gdbData.exec(QStringLiteral("CREATE TABLE tblCard AS SELECT * FROM src.tblCard"));
    gdbData.exec(QStringLiteral("DETACH DATABASE src"));
    gfAnsTrans = gfAnsTree = gfTransOnly = gfAnsOnly = gfTimer = true;
    gfDebug = gfService = true;
    gfTwoStep = false;
    mk::print::RenderRequest batch;
    batch.prefix = set.dir.filePath(QStringLiteral("all"));
    batch.choices.printMode = 1;
    // The card request starts as a copy of the batch; its own prefix keeps the two outputs apart.
    mk::print::RenderRequest card = batch;
    card.prefix = set.dir.filePath(QStringLiteral("card"));
    card.choices.printMode = 27;
    std::size_t documents = 0;
    for (auto _ : state) {
        QString error;
        // Assigned, not added up: the counter shows the documents of one pass, however many
        // iterations run.
        documents = mk::print::renderOpenSet(batch, QStringLiteral("bench.mkp"), &error).size()
                    + mk::print::renderOpenSet(card, QStringLiteral("bench.mkp"), &error).size();
    }
    state.counters["documents"] = static_cast<double>(documents);
}
BENCHMARK(BM_EveryListToPdf)->Unit(benchmark::kMillisecond);

} // namespace
