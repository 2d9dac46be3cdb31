// Action 2 of the card screen (registered data and all 94 assigned messages
// of one minute each) on the control with the emulated reader, beside the
// control's own writes of the same files. Run: card_action_bench.
#include "CardEngine.h"
#include "CardImageWriter.h"
#include "Clock.h"
#include "Database.h"
#include "ErrorReport.h"
#include "FakeCardControl.h"
#include "Globals.h"
#include "PldCardControl.h"
#include "ScriptedUiPort.h"
#include "SettingData.h"

#include "CardImage.h"
#include "ControlState.h"
#include "MessageFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>

namespace {

constexpr int kChannels = 94;
constexpr std::uint32_t kMinute = 60 * 8000;  // mu-law bytes of one minute
constexpr std::uint32_t kBlock = 16384;

double cpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

struct Bench {
    QTemporaryDir dir;
    QString image;
    Bench()
    {
        static int argc = 1;
        static char name[] = "card_action_bench";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance())
            new QCoreApplication(argc, argv);
        mk::setTerminator([] { std::abort(); });
        gsAppPath = dir.path() + u'/';
        QFile::copy(QStringLiteral(MK_BUILD_SHARE_DIR "/Master.dat"), gsAppPath + mk::kMasterDbName);
        gfnfCreateDataBase(gsAppPath + mk::kWorkDbName);
        gsbOpenDataBase(gdbData, gsAppPath + mk::kWorkDbName);
        gsbGetSettingData();
        mk::card::copyCardTable();
        std::vector<std::uint8_t> voice(kMinute);
        for (int ch = 1; ch <= kChannels; ++ch) {
            for (std::uint32_t i = 0; i < kMinute; ++i)
                voice[i] = std::uint8_t(i * 7 + ch);
            const auto bytes = pld::makeMessageWav(voice.data(), kMinute);
            QFile f(file(ch));
            f.open(QIODevice::WriteOnly);
            f.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
            gdbData.exec(QStringLiteral("UPDATE tblMessage SET fldFileName = ?1 WHERE fldCh = ?2"), file(ch), ch);
        }
        image = gsAppPath + QStringLiteral("card.img");
        qputenv("PLD740_CARD_IMAGE", QFile::encodeName(image));
    }
    // Every channel in use and needed (the check before a write recomputes these).
    static void useAll() { gdbData.exec(QStringLiteral("UPDATE tblMessage SET fldUse = 1, fldNecessary = 1")); }
    QString file(int ch) const { return gsAppPath + QStringLiteral("MSG_%1.wav").arg(ch, 2, 10, QLatin1Char('0')); }

    // A fresh formatted card of 64 MB (4096 blocks of 16 KiB).
    void freshCard(mk::Pld_MkEnl*& control)
    {
        delete control;
        QFile::remove(image);
        pld::CardImage::create(image.toStdString(), 0x76, 0xFF, {}, 0x0123);
        mk::resetControlModule();
        control = new mk::Pld_MkEnl;
        control->setAutoRead(false);
        control->Format();
        control->ReadCardData(gsAppPath + QStringLiteral("ReadCard.dat"));
    }
    static double blocks() { return kChannels * double((kMinute + kBlock - 1) / kBlock); }
};

Bench& bench()
{
    static Bench b;
    return b;
}

void BM_Action2(benchmark::State& state)
{
    Bench& b = bench();
    mk::Pld_MkEnl* control = nullptr;
    double cpu = 0;
    for (auto _ : state) {
        state.PauseTiming();
        b.freshCard(control);
        Bench::useAll();
        mk::card::PldCardControl card(*control);
        mk::test::FakeScreenHost host;
        mk::card::CardEngine engine(card, host);
        const double c0 = cpuSeconds();
        state.ResumeTiming();
        const std::int32_t r = engine.execute(2);
        state.PauseTiming();
        cpu += cpuSeconds() - c0;
        if (r != 0 || control->MessageTime(short(kChannels)) != 60000)
            state.SkipWithError("action 2 failed");
        state.counters["free_min"] = control->Remain() / 60000.0;
        state.ResumeTiming();
    }
    delete control;
    state.counters["cpu_ms_per_block"] = cpu * 1000 / (b.blocks() * double(state.iterations()));
}
BENCHMARK(BM_Action2)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

// The control alone: the card data file and the same 94 files.
void BM_RawWrite(benchmark::State& state)
{
    Bench& b = bench();
    mk::Pld_MkEnl* control = nullptr;
    pfnlMakeCardData(gsAppPath + QStringLiteral("WriteCard.dat"), true, true, true, false);
    double cpu = 0;
    for (auto _ : state) {
        state.PauseTiming();
        b.freshCard(control);
        const double c0 = cpuSeconds();
        state.ResumeTiming();
        mk::card::CardBlockFlags flags{0, 1, 0, 1, 1, 0, 0, 2, 0, 2, 2, 0};
        control->WriteCardData(gsAppPath + QStringLiteral("WriteCard.dat"), flags.data(), true);
        int failed = 0;
        for (int ch = 1; ch <= kChannels; ++ch)
            failed += control->WriteMessage(short(ch), b.file(ch)) != 0;
        if (failed)
            state.SkipWithError("a message write failed");
        state.PauseTiming();
        cpu += cpuSeconds() - c0;
        state.ResumeTiming();
    }
    delete control;
    state.counters["cpu_ms_per_block"] = cpu * 1000 / (b.blocks() * double(state.iterations()));
}
BENCHMARK(BM_RawWrite)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

// Action 12 (backup) of a full card: the card data file, 94 messages of a
// minute, the firmware and the statistics, through the screen's engine,
// beside a plain copy of the card image file of the same run.
void BM_BackupFullCard(benchmark::State& state)
{
    Bench& b = bench();
    mk::Pld_MkEnl* control = nullptr;
    b.freshCard(control);
    Bench::useAll();
    {
        mk::card::PldCardControl card(*control);
        mk::test::FakeScreenHost host;
        mk::card::CardEngine engine(card, host);
        if (engine.execute(2) != 0)
            state.SkipWithError("filling the card failed");
    }
    QByteArray program(131072, '\x5A');
    program.replace(3, 7, "MKTELCO");
    program.replace(130816, 7, "MK586EN");
    QFile fw(gsAppPath + QStringLiteral("Firmware.bin"));
    fw.open(QIODevice::WriteOnly);
    fw.write(program);
    fw.close();
    control->WriteMessage(96, gsAppPath + QStringLiteral("Firmware.bin"));
    control->ReadCardData(gsAppPath + QStringLiteral("ReadCard.dat"));
    gdbData.exec(QStringLiteral("UPDATE tblCard SET fldData = '2025/03/14 09:26' WHERE fldNo = 5"));
    const QString folder = gsAppPath + QStringLiteral("backup/");
    QDir().mkpath(folder);
    double cpu = 0, rawWall = 0;
    for (auto _ : state) {
        mk::card::PldCardControl card(*control);
        mk::test::FakeScreenHost host;
        host.folder = folder;
        mk::card::CardEngine engine(card, host);
        mk::ScriptedUiPort port;
        port.answers = {mk::vbYes, mk::vbYes};
        const double c0 = cpuSeconds();
        const std::int32_t r = engine.execute(12);
        cpu += cpuSeconds() - c0;
        if (r != 0)
            state.SkipWithError("backup failed");
        state.PauseTiming();
        const auto t0 = std::chrono::steady_clock::now();
        QFile::remove(gsAppPath + QStringLiteral("card.copy"));
        QFile::copy(b.image, gsAppPath + QStringLiteral("card.copy"));
        rawWall += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.ResumeTiming();
    }
    delete control;
    const double n = double(state.iterations());
    state.counters["cpu_ms_per_block"] = cpu * 1000 / (b.blocks() * n);
    state.counters["raw_copy_ms"] = rawWall * 1000 / n;
}
BENCHMARK(BM_BackupFullCard)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace
