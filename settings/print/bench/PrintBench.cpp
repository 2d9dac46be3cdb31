// Speed of rendering the settings list to PDF (goal: well under 100 ms).
#include "Database.h"
#include "ErrorReport.h"
#include "Globals.h"
#include "RenderInput.h"
#include "SettingData.h"

#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

struct Set {
    QTemporaryDir dir;
    Set()
    {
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
    static int argc = 1;
    static char name[] = "print_bench";
    static char* argv[] = {name, nullptr};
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
    for (auto _ : state) {
        QString error;
        const QStringList files = mk::print::renderOpenSet(req, QStringLiteral("bench.mkp"), &error);
        if (files.size() != 1)
            state.SkipWithError("no document");
    }
}
BENCHMARK(BM_SettingsReportToPdf)->Unit(benchmark::kMillisecond);

} // namespace
