// Start-up of the settings program to the first paint of its main menu,
// beside a bare Qt main window built with the same flags, each started in
// turn on the same display in the same run. A later start reuses a data
// folder; a first start gets a new one. Both programs print one line at their
// first paint (MK586ENL with MK586ENL_REPORT_FIRST_PAINT) and are then ended
// with SIGTERM. Needs a display: run under xvfb-run.
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <csignal>

namespace {

struct Start {
    double ms = 0;
    double rssMiB = 0;
};

Start startOnce(const QString& program, const QString& home)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("MK586ENL_HOME"), home);
    env.insert(QStringLiteral("MK586ENL_REPORT_FIRST_PAINT"), QStringLiteral("1"));
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer t;
    t.start();
    p.start(program, {});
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
    ::kill(pid_t(p.processId()), SIGTERM);
    if (!p.waitForFinished(10000))
        p.kill();
    p.waitForFinished();
    return s;
}

void BM_StartToMainMenu(benchmark::State& state)
{
    const QString program = QStringLiteral(MK586ENL_BIN), bare = QStringLiteral(BARE_WINDOW_BIN);
    QTemporaryDir later;
    startOnce(program, later.path());  // seeds the data folder
    double bareMs = 0, laterMs = 0, firstMs = 0, bareRss = 0, menuRss = 0;
    int n = 0;
    for (auto _ : state) {
        const Start b = startOnce(bare, later.path());
        const Start l = startOnce(program, later.path());
        QTemporaryDir fresh;
        const Start f = startOnce(program, fresh.path());
        if (b.ms == 0 || l.ms == 0 || f.ms == 0) {
            state.SkipWithError("a program did not paint");
            break;
        }
        bareMs += b.ms;
        laterMs += l.ms;
        firstMs += f.ms;
        bareRss += b.rssMiB;
        menuRss += l.rssMiB;
        ++n;
        state.SetIterationTime(l.ms / 1000);
    }
    if (n == 0)
        return;
    state.counters["bare_ms"] = bareMs / n;
    state.counters["later_ms"] = laterMs / n;
    state.counters["first_ms"] = firstMs / n;
    state.counters["later_x"] = laterMs / bareMs;
    state.counters["first_x"] = firstMs / bareMs;
    state.counters["bare_MiB"] = bareRss / n;
    state.counters["menu_MiB"] = menuRss / n;
    state.counters["memory_x"] = menuRss / bareRss;
}
BENCHMARK(BM_StartToMainMenu)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(15);

} // namespace
