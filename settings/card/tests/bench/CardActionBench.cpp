// The whole-card actions of the card screen on a full card (registered data,
// a message of one minute on each of its 95 voice channels, the firmware)
// through the screen's engine on the control with the emulated reader. The
// actions move channels 1-94; channel 95 stays on the card and takes room.
// An action is timed until it has returned and the work it left to run
// beside the user (freeing the copy's folder and messages, closing replaced
// files) has ended. Every iteration also times the plain reference the user
// would compare with: a copy of the card image file followed by one fsync.
// Counters: wall and reference in ms, their ratio (x_ref), the time until
// the action returned (returned_ms) and its ratio (x_ref_returned), the CPU
// of the action's thread (thread_cpu_ms) and the host CPU per 16 KiB block
// moved, and x_ref_first, the first iteration's ratio: the actions of one
// benchmark run on one engine, as on one open card screen, so only the first
// pays for what the screen keeps for the next.
// Run: card_action_bench.
#include "card/CardEngine.h"
#include "card/CardImageWriter.h"
#include "store/Background.h"
#include "store/Clock.h"
#include "store/Database.h"
#include "store/ErrorReport.h"
#include "card/tests/FakeCardControl.h"
#include "store/Globals.h"
#include "card/ui/PldCardControl.h"
#include "surface/Pld_MkEnl.h"
#include "store/testing/ScriptedUiPort.h"
#include "store/SettingData.h"

#include "core/CardImage.h"
#include "surface/ControlState.h"
#include "core/MessageFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Channels the actions move; the card also holds a message on channel 95.
constexpr int kChannels = 94;
constexpr int kVoiceChannels = 95;
constexpr std::uint32_t kMinute = 60 * 8000;  // mu-law bytes of one minute
constexpr std::uint32_t kBlock = 16384;

double cpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// The CPU of the action's own thread: steadier than wall time on a busy machine.
double threadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

double wallSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

struct Bench {
    QTemporaryDir dir;
    QString image;
    QString fullImage;  // a copy of the image of a full card, for the reference
    mk::Pld_MkEnl* control = nullptr;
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
        for (int ch = 1; ch <= kVoiceChannels; ++ch) {
            for (std::uint32_t i = 0; i < kMinute; ++i)
                voice[i] = std::uint8_t(i * 7 + ch);
            const auto bytes = pld::makeMessageWav(voice.data(), kMinute);
            QFile f(file(ch));
            f.open(QIODevice::WriteOnly);
            f.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
            if (ch <= kChannels)
                gdbData.exec(QStringLiteral("UPDATE tblMessage SET fldFileName = ?1 WHERE fldCh = ?2"), file(ch), ch);
        }
        image = gsAppPath + QStringLiteral("card.img");
        qputenv("PLD740_CARD_IMAGE", QFile::encodeName(image));
    }
    // Every channel in use and needed (the check before a write recomputes these).
    static void useAll() { gdbData.exec(QStringLiteral("UPDATE tblMessage SET fldUse = 1, fldNecessary = 1")); }
    QString file(int ch) const { return gsAppPath + QStringLiteral("MSG_%1.wav").arg(ch, 2, 10, QLatin1Char('0')); }

    // A fresh formatted card of 64 MB (4096 blocks of 16 KiB).
    void freshCard()
    {
        screen.reset();
        delete control;
        QFile::remove(image);
        pld::CardImage::create(image.toStdString(), 0x76, 0xFF, {}, 0x0123);
        mk::resetControlModule();
        control = new mk::Pld_MkEnl;
        control->setAutoRead(false);
        control->Format();
        control->ReadCardData(gsAppPath + QStringLiteral("ReadCard.dat"));
    }
    // A card holding the registered data, a message on every voice channel,
    // the firmware and a statistics date, as a backup finds it.
    void fullCard()
    {
        freshCard();
        useAll();
        if (run(2, {}) != 0 || control->WriteMessage(kVoiceChannels, file(kVoiceChannels)) != 0)
            std::abort();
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
        if (fullImage.isEmpty()) {
            fullImage = gsAppPath + QStringLiteral("full.img");
            QFile::copy(image, fullImage);
        }
    }
    // The screen's engine, as one card screen keeps it from action to action
    // (what it keeps for the next action included); a new card control
    // starts a new one, as a new screen would.
    struct Screen {
        mk::card::PldCardControl card;
        mk::test::FakeScreenHost host;
        mk::card::CardEngine engine{card, host};
        explicit Screen(mk::Pld_MkEnl& c) : card(c) {}
    };
    std::unique_ptr<Screen> screen;
    std::int32_t run(int action, std::deque<int> answers, const QString& folder = {})
    {
        if (!screen)
            screen = std::make_unique<Screen>(*control);
        screen->host.folder = folder;
        mk::ScriptedUiPort port;
        port.answers = std::move(answers);
        return screen->engine.execute(mk::card::CardAction(action));
    }
    // The reference: the image of a full card copied and synced.
    double syncedCopy()
    {
        if (fullImage.isEmpty()) {
            fullCard();
            freshCard();
        }
        const QString copy = gsAppPath + QStringLiteral("card.copy");
        QFile::remove(copy);
        const double t0 = wallSeconds();
        QFile::copy(fullImage, copy);
        const int fd = ::open(QFile::encodeName(copy).constData(), O_RDONLY);
        ::fsync(fd);
        ::close(fd);
        return wallSeconds() - t0;
    }
    static double blocks() { return kChannels * double((kMinute + kBlock - 1) / kBlock); }
};

Bench& bench()
{
    static Bench b;
    return b;
}

struct Figures {
    double wall = 0, returned = 0, ref = 0, cpu = 0, threadCpu = 0;
    double firstRatio = 0;  // the first iteration's wall / its reference
    int n = 0;
    void report(benchmark::State& state, double blocksPerRun)
    {
        state.counters["wall_ms"] = wall * 1000 / n;
        if (returned > 0) {
            state.counters["returned_ms"] = returned * 1000 / n;
            state.counters["x_ref_returned"] = returned / ref;
            state.counters["thread_cpu_ms"] = threadCpu * 1000 / n;
        }
        state.counters["ref_ms"] = ref * 1000 / n;
        state.counters["x_ref"] = wall / ref;
        state.counters["x_ref_first"] = firstRatio;
        state.counters["cpu_ms_per_block"] = cpu * 1000 / (blocksPerRun * n);
    }
};

// Times one action per iteration; `prepare` runs untimed before it. The
// wall time counted is the action's share per destination card (`shares`).
template <typename Prepare>
void timeAction(benchmark::State& state, int action, const std::deque<int>& answers, const QString& folder,
                double blocksPerRun, Prepare prepare, int shares = 1)
{
    Bench& b = bench();
    Figures f;
    for (auto _ : state) {
        const double ref = b.syncedCopy();
        prepare();
        const double c0 = cpuSeconds(), t0 = wallSeconds();
        const double m0 = threadCpuSeconds();
        const std::int32_t r = b.run(action, answers, folder);
        const double returned = wallSeconds() - t0;
        f.threadCpu += (threadCpuSeconds() - m0) / shares;
        mk::waitForBackgroundWork();
        const double wall = wallSeconds() - t0;
        f.cpu += cpuSeconds() - c0;
        if (f.n == 0)
            f.firstRatio = wall / shares / ref;
        f.wall += wall / shares;
        f.returned += returned / shares;
        f.ref += ref;
        ++f.n;
        state.SetIterationTime(wall);
        if (r != 0)
            state.SkipWithError("the action failed");
    }
    f.report(state, blocksPerRun);
}

// Action 2: registered data and every message onto a fresh card.
void BM_Action2WriteRegistered(benchmark::State& state)
{
    Bench& b = bench();
    timeAction(state, 2, {}, {}, Bench::blocks(), [&] {
        b.freshCard();
        Bench::useAll();
    });
}
BENCHMARK(BM_Action2WriteRegistered)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

// Action 7: every message into a folder holding the files of the last run.
void BM_Action7ReadAllMessages(benchmark::State& state)
{
    Bench& b = bench();
    b.fullCard();
    const QString folder = gsAppPath + QStringLiteral("all/");
    QDir().mkpath(folder);
    timeAction(state, 7, {mk::vbYes}, folder, Bench::blocks(), [] {});
}
BENCHMARK(BM_Action7ReadAllMessages)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

// Action 12: the whole card (card data, statistics, messages, firmware)
// into a folder holding the last backup.
void BM_Action12Backup(benchmark::State& state)
{
    Bench& b = bench();
    b.fullCard();
    const QString folder = gsAppPath + QStringLiteral("backup/");
    QDir().mkpath(folder);
    timeAction(state, 12, {mk::vbYes, mk::vbYes}, folder, Bench::blocks(), [] {});
}
BENCHMARK(BM_Action12Backup)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

// Action 11: that backup onto a fresh card.
void BM_Action11Restore(benchmark::State& state)
{
    Bench& b = bench();
    const QString folder = gsAppPath + QStringLiteral("backup/");
    b.fullCard();
    QDir().mkpath(folder);
    if (b.run(12, {mk::vbYes, mk::vbYes}, folder) != 0)
        state.SkipWithError("the backup failed");
    timeAction(state, 11, {mk::vbYes}, folder, Bench::blocks(), [&] { b.freshCard(); });
}
BENCHMARK(BM_Action11Restore)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

// Action 10: the card copied onto one destination card (itself): the read
// into the copy folder and the write, so twice the blocks.
void BM_Action10CopyOneDestination(benchmark::State& state)
{
    Bench& b = bench();
    b.fullCard();
    timeAction(state, 10, {mk::vbYes, mk::vbOK, mk::vbNo}, {}, 2 * Bench::blocks(), [] {});
}
BENCHMARK(BM_Action10CopyOneDestination)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

// Action 10 onto three destination cards (the same card each time): the card
// is read once, so wall_ms and x_ref are per destination card.
void BM_Action10CopyPerDestination(benchmark::State& state)
{
    constexpr int kDestinations = 3;
    Bench& b = bench();
    b.fullCard();
    std::deque<int> answers{mk::vbYes};
    for (int i = 0; i < kDestinations; ++i)
        answers.insert(answers.end(), {mk::vbOK, i + 1 < kDestinations ? mk::vbYes : mk::vbNo});
    timeAction(state, 10, answers, {}, (1 + kDestinations) * Bench::blocks(), [] {}, kDestinations);
}
BENCHMARK(BM_Action10CopyPerDestination)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

// The control alone: the card data file and the same files, channel 95's too.
void BM_RawWrite(benchmark::State& state)
{
    Bench& b = bench();
    pfnlMakeCardData(gsAppPath + QStringLiteral("WriteCard.dat"), true, true, true, false);
    Figures f;
    for (auto _ : state) {
        const double ref = b.syncedCopy();
        b.freshCard();
        const double c0 = cpuSeconds(), t0 = wallSeconds();
        mk::card::CardBlockFlags flags{0, 1, 0, 1, 1, 0, 0, 2, 0, 2, 2, 0};
        b.control->WriteCardData(gsAppPath + QStringLiteral("WriteCard.dat"), flags.data(), true);
        int failed = 0;
        for (int ch = 1; ch <= kVoiceChannels; ++ch)
            failed += b.control->WriteMessage(short(ch), b.file(ch)) != 0;
        const double wall = wallSeconds() - t0;
        f.cpu += cpuSeconds() - c0;
        f.wall += wall;
        f.ref += ref;
        ++f.n;
        state.SetIterationTime(wall);
        if (failed)
            state.SkipWithError("a message write failed");
    }
    f.report(state, Bench::blocks() * kVoiceChannels / kChannels);
}
BENCHMARK(BM_RawWrite)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

} // namespace
