// Start-up of the settings program to the first paint of its main menu,
// beside a bare Qt main window built with the same flags, each started in
// turn on the same display in the same run. A later start reuses a data
// folder; a first start gets a new one. Both programs print one line at their
// first paint (MK586ENL with MK586ENL_REPORT_FIRST_PAINT) and are then ended
// with SIGTERM. Figures are medians. Needs a display: run under xvfb-run.
// Memory is the resident set, and beside it its anonymous part (heap, stacks
// and private mappings; no pages of libraries, fonts or the window's shared
// image), which the process itself decides.
//
// MK586ENL_BENCH_WM names a window manager (openbox) that the benchmark
// starts on the display for the run and ends after it: both programs then
// show maximised by it, as a user sees them. Without it they paint on the
// bare X server.
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <csignal>
#include <string>
#include <vector>

namespace {

struct Start {
    double ms = 0;
    double rssMiB = 0;
    double anonMiB = 0;
};

Start startOnce(const QString& program, const QString& home, const QStringList& args = {})
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("MK586ENL_HOME"), home);
    env.insert(QStringLiteral("MK586ENL_REPORT_FIRST_PAINT"), QStringLiteral("1"));
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer t;
    t.start();
    p.start(program, args);
    Start s;
    QByteArray out;
    while (!out.contains('\n')) {
        if (!p.waitForReadyRead(20000))
            return s;
        out += p.readAllStandardOutput();
    }
    s.ms = double(t.nsecsElapsed()) / 1e6;
    const QList<QByteArray> words = out.trimmed().split(' ');
    s.rssMiB = words.value(2).toDouble() / 1024;
    s.anonMiB = words.value(4).toDouble() / 1024;
    ::kill(pid_t(p.processId()), SIGTERM);
    if (!p.waitForFinished(10000))
        p.kill();
    p.waitForFinished();
    return s;
}

// The window manager of MK586ENL_BENCH_WM, running on the display until it
// ends; not started without the variable.
class WindowManager {
public:
    WindowManager()
    {
        const QString program = qEnvironmentVariable("MK586ENL_BENCH_WM");
        if (program.isEmpty())
            return;
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        // Its line comes once it manages the screen.
        m_process.start(program, {QStringLiteral("--sm-disable"), QStringLiteral("--startup"),
                                  QStringLiteral("echo wm-ready")});
        QByteArray out;
        while (!out.contains("wm-ready") && m_process.waitForReadyRead(10000))
            out += m_process.readAllStandardOutput();
        m_ready = out.contains("wm-ready");
    }
    ~WindowManager()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
        m_process.waitForFinished();
    }
    // False when one was asked for and did not start.
    bool ok() const { return m_ready || qEnvironmentVariable("MK586ENL_BENCH_WM").isEmpty(); }

private:
    QProcess m_process;
    bool m_ready = false;
};

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// One program's later and first starts.
struct Runs {
    std::vector<double> later, first, rss, anon;
    // Each round's later start over that round's bare window.
    std::vector<double> laterRatio;
    bool add(const QString& program, const QString& laterHome)
    {
        const Start l = startOnce(program, laterHome);
        QTemporaryDir fresh;
        const Start f = startOnce(program, fresh.path());
        if (l.ms == 0 || f.ms == 0)
            return false;
        later.push_back(l.ms);
        first.push_back(f.ms);
        rss.push_back(l.rssMiB);
        anon.push_back(l.anonMiB);
        return true;
    }
};

// Medians over the iterations, each figure also as a ratio to the bare
// window's (_x) and to the bare window at the frame's size (_xf); the later
// start's ratio also round by round (_x_min, _x_med, _x_max).
// MK586ENL_BASELINE_BIN names another build of the program (the one before a
// change, with its own data files) to start in the same turns, so that before
// and after are measured under the same load.
void BM_StartToMainMenu(benchmark::State& state)
{
    const QString program = QStringLiteral(MK586ENL_BIN), bare = QStringLiteral(BARE_WINDOW_BIN);
    const QString baseline = qEnvironmentVariable("MK586ENL_BASELINE_BIN");
    const WindowManager wm;
    if (!wm.ok()) {
        state.SkipWithError("the window manager did not start");
        return;
    }
    QTemporaryDir later, baseLater;
    startOnce(program, later.path());  // seeds the data folder
    if (!baseline.isEmpty())
        startOnce(baseline, baseLater.path());
    std::vector<double> bareMs, bareRss, bareAnon, frameMs, frameRss, frameAnon;
    Runs menu, base;
    for (auto _ : state) {
        const Start b = startOnce(bare, later.path());
        const Start f = startOnce(bare, later.path(), {QStringLiteral("--frame")});
        if (b.ms == 0 || f.ms == 0 || !menu.add(program, later.path())
            || (!baseline.isEmpty() && !base.add(baseline, baseLater.path()))) {
            state.SkipWithError("a program did not paint");
            break;
        }
        menu.laterRatio.push_back(menu.later.back() / b.ms);
        if (!baseline.isEmpty())
            base.laterRatio.push_back(base.later.back() / b.ms);
        bareMs.push_back(b.ms);
        bareRss.push_back(b.rssMiB);
        bareAnon.push_back(b.anonMiB);
        frameMs.push_back(f.ms);
        frameRss.push_back(f.rssMiB);
        frameAnon.push_back(f.anonMiB);
        state.SetIterationTime(menu.later.back() / 1000);
    }
    if (bareMs.empty())
        return;
    const double bareT = median(bareMs), bareM = median(bareRss);
    const double frameT = median(frameMs), frameM = median(frameRss);
    const double bareA = median(bareAnon), frameA = median(frameAnon);
    const auto report = [&](const char* prefix, const Runs& r) {
        const std::string p = prefix;
        state.counters[p + "later_ms"] = median(r.later);
        state.counters[p + "first_ms"] = median(r.first);
        state.counters[p + "later_x"] = median(r.later) / bareT;
        // The same round by round: min, median and max.
        state.counters[p + "later_x_min"] = *std::min_element(r.laterRatio.begin(), r.laterRatio.end());
        state.counters[p + "later_x_med"] = median(r.laterRatio);
        state.counters[p + "later_x_max"] = *std::max_element(r.laterRatio.begin(), r.laterRatio.end());
        state.counters[p + "first_x"] = median(r.first) / bareT;
        state.counters[p + "menu_MiB"] = median(r.rss);
        state.counters[p + "memory_x"] = median(r.rss) / bareM;
        state.counters[p + "anon_MiB"] = median(r.anon);
        state.counters[p + "anon_x"] = median(r.anon) / bareA;
        // Against the bare window at the frame's size (see BareWindow.cpp).
        state.counters[p + "later_xf"] = median(r.later) / frameT;
        state.counters[p + "first_xf"] = median(r.first) / frameT;
        state.counters[p + "memory_xf"] = median(r.rss) / frameM;
        state.counters[p + "anon_xf"] = median(r.anon) / frameA;
    };
    state.counters["bare_ms"] = bareT;
    state.counters["bare_ms_min"] = *std::min_element(bareMs.begin(), bareMs.end());
    state.counters["bare_ms_max"] = *std::max_element(bareMs.begin(), bareMs.end());
    state.counters["rounds"] = double(bareMs.size());
    state.counters["bare_MiB"] = bareM;
    state.counters["bare_anon_MiB"] = bareA;
    state.counters["frame_ms"] = frameT;
    state.counters["frame_MiB"] = frameM;
    state.counters["frame_anon_MiB"] = frameA;
    report("", menu);
    if (!baseline.isEmpty())
        report("base_", base);
}
BENCHMARK(BM_StartToMainMenu)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(15);

} // namespace
