// Memory over many walks through every screen of the program: the real frame
// on a fully populated set and a full emulated card, every screen opened the way
// a user opens it (clicks and keys through the window) and left by its back
// button, each step let settle (deferred deletes done) before the next. On
// the way the walk also does what a user does there: every tab of the
// settings editor (in debug mode, where all are there) and every setting of
// each, so that each kind of input panel shows; every day pattern; and the
// specific-day calendar scrolled a year on and back.
//
// Counters (KiB for the heap in use, MiB for the resident set):
//   heap_menu, heap_walk1, heap_walk50  glibc's heap in use (mallinfo2:
//                                       uordblks + hblkhd) at the main menu
//                                       before the walks, after the first and
//                                       after the last walk
//   heap_x                              heap_walk50 / heap_walk1
//   growth_per_walk                     least-squares slope of the heap in
//                                       use after walks 30 to 50
//   rss_menu, rss_after, rss_x          resident set at the menu before the
//                                       walks and after the last, and their ratio
// MK_WALK_TRACE=1 prints the heap and resident set after every walk;
// MK_WALK_COUNT=n walks n times instead of 50 (for a heap profiler's run).
// With the trace, the heap each road left behind (after the first walk) is
// added up by road and printed at the end: what grows, by screen.
//
// Closest to the user is a real X server:
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/bin/memory_walk_bench
#include "shell/tests/walk/ScreenWalk.h"

#include "common/testing/TestSupport.h"
#include "common/testing/WindowInput.h"
#include "shell/tests/bench/ProgramBench.h"
#include "shell/ui/ProgramStyle.h"
#include "shell/ui/frmMain.h"
#include "shell/ui/frmMenu.h"
#include "store/Globals.h"

#include <QApplication>
#include <QFile>
#include <QPointer>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int kWalks = 50;
constexpr int kSlopeFrom = 30;
// Time given to each step beyond its own events: timers a screen starts on
// show (hints, the card's first look) have run by then.
constexpr int kStepMs = 30;

double heapInUseKiB()
{
    const struct mallinfo2 m = mallinfo2();
    return double(m.uordblks + m.hblkhd) / 1024.0;
}

double residentMiB()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = f.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0) : 0;
}

// Least-squares slope of y over its index.
double slope(const std::vector<double>& y)
{
    const double n = double(y.size());
    if (n < 2)
        return 0;
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (size_t i = 0; i < y.size(); ++i) {
        sx += double(i);
        sy += y[i];
        sxx += double(i) * double(i);
        sxy += double(i) * y[i];
    }
    return (n * sxy - sx * sy) / (n * sxx - sx * sx);
}

void settle()
{
    QTest::qWait(kStepMs);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

using mk::bench::click;
using mk::bench::key;
using mk::bench::Step;

// Every screen, by the roads a user takes from the main menu.
const std::vector<std::vector<Step>>& roads()
{
    static const std::vector<std::vector<Step>> r = {
        {click("cmdMenu_7")},
        {click("cmdMenu_6")},
        {click("cmdMenu_5")},
        {click("cmdMenu_1")},
        {click("cmdMenu_2")},
        {click("cmdMenu_3")},
        {click("cmdMenu_4")},
        {key(Qt::CTRL | Qt::Key_K)},
        {key(Qt::CTRL | Qt::Key_L)},
        {click("cmdMenu_1"), click("cmdAnsTrans_1")},
        {click("cmdMenu_2"), click("cmdAnsTree_1")},
        {click("cmdMenu_3"), click("cmdTransOnly_1")},
        {click("cmdMenu_5"), click("cmdPattern_1")},
        {click("cmdMenu_5"), click("cmdYear")},
        {click("cmdMenu_5"), click("cmdYear"), click("cmdYear")},
        {click("cmdMenu_5"), click("cmdPattern_8"), click("cmdSyukujitu")},
    };
    return r;
}

// The program as the user has it, left screen by screen as the screen walk
// leaves them (by the back button, through the window).
struct World : mk::bench::ProgramWorld {
    std::unique_ptr<mk::test::ScreenWalk> walk;
    QTimer modalWatch;
    bool ok = false;
    // Steps the walks took on the screens (the trace shows them).
    int tabsSeen = 0, settingsSeen = 0, patternsSeen = 0, monthsSeen = 0;
    // The heap left behind by each road, summed over the walks after the first.
    std::vector<double> roadGrowth = std::vector<double>(roads().size());
    int walksDone = 0;

    World() : ProgramWorld("memory_walk_bench")
    {
        QApplication::setStyle(mk::createProgramStyle());
        if (!start())
            return;
        mk::test::ScreenWalk::Options opt;
        opt.walkDialogs = false;
        walk = std::make_unique<mk::test::ScreenWalk>(frame.get(), opt);
        // A screen that opens as a modal dialog (the holidays) is left by its
        // back button once it has had a tick to settle.
        modalWatch.setInterval(kStepMs);
        QObject::connect(&modalWatch, &QTimer::timeout, [seen = QPointer<QWidget>()]() mutable {
            QWidget* m = QApplication::activeModalWidget();
            if (!m || m != seen) {
                seen = m;
                return;
            }
            seen = nullptr;
            if (QWidget* back = mk::bench::usableChild(m, QStringLiteral("cmdBack")))
                mk::test::click(back);
            else
                QTest::keyClick(m->windowHandle(), Qt::Key_Escape);
        });
        modalWatch.start();
        settle();
        ok = true;
    }
    ~World()
    {
        modalWatch.stop();
        walk.reset();
    }

    bool backToMenu()
    {
        for (int i = 0; i < 6 && front() && front() != menu; ++i) {
            walk->goBackFrom(front(), QStringLiteral("memory walk"));
            settle();
        }
        // A window manager gives the frame the keyboard back when a dialog
        // closes; without one (a bare X server) that is done here.
        if (!QApplication::activeWindow()) {
            frame->activateWindow();
            (void)QTest::qWaitForWindowActive(frame.get(), 2000);
        }
        return front() == menu && walk->faults.isEmpty();
    }

    // Each tab in turn, and on it every setting from the first down by the
    // arrow key, each showing the input panel of its kind.
    QString walkSettings()
    {
        for (int tab = 0;; ++tab) {
            QWidget* editor = front();
            QWidget* t = editor ? editor->findChild<QWidget*>(QStringLiteral("optSetting_%1").arg(tab)) : nullptr;
            if (!t)
                return {};
            if (!t->isVisible() || !t->isEnabled())
                continue;
            mk::test::click(t);
            settle();
            ++tabsSeen;
            auto* grid = editor->findChild<QTableView*>(QStringLiteral("sstSetting"));
            if (!grid || !grid->isVisible() || !grid->model() || grid->model()->rowCount() == 0)
                continue;
            mk::test::click(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(0, 0)).center());
            settle();
            for (int row = 1; row < grid->model()->rowCount(); ++row) {
                QTest::keyClick(frame->windowHandle(), Qt::Key_Down);
                QCoreApplication::processEvents();
                ++settingsSeen;
            }
            settle();
        }
    }
    // Every day pattern the screen offers.
    void walkPatterns()
    {
        QWidget* screen = front();
        for (int n = 0; screen; ++n) {
            auto* b = screen->findChild<QWidget*>(QStringLiteral("optPattern_%1").arg(n));
            if (!b)
                break;
            if (b->isVisible() && b->isEnabled()) {
                mk::test::click(b);
                QCoreApplication::processEvents();
                ++patternsSeen;
            }
        }
        settle();
    }
    // A year on by the lower arrow, and back by the upper.
    void walkCalendar()
    {
        auto* bar = front() ? front()->findChild<QScrollBar*>(QStringLiteral("vscJump")) : nullptr;
        if (!bar || !bar->isVisible())
            return;
        for (int i = 0; i < 24; ++i) {
            const int y = i < 12 ? bar->height() - 6 : 6;
            mk::test::click(bar, Qt::LeftButton, {}, QPoint(bar->width() / 2, y));
            QCoreApplication::processEvents();
            ++monthsSeen;
        }
        settle();
    }
    // What the walk does on the screen in front, by its name.
    QString walkScreen()
    {
        const QString name = front() ? front()->objectName() : QString();
        if (name == QLatin1String("frmSetting"))
            return walkSettings();
        if (name == QLatin1String("frmPattern"))
            walkPatterns();
        else if (name == QLatin1String("frmSchedule"))
            walkCalendar();
        return {};
    }

    // One walk: every road to its end and back to the menu. Empty when it
    // went through, else what failed.
    QString walkEveryScreen()
    {
        for (size_t r = 0; r < roads().size(); ++r) {
            const auto& road = roads()[r];
            const double heapBefore = heapInUseKiB();
            // Every tab of the settings editor is there in debug mode.
            gfDebug = road.front().control.isEmpty() && road.front().key == (Qt::CTRL | Qt::Key_L);
            for (const Step& s : road) {
                if (!mk::bench::perform(*this, s))
                    return s.control + QStringLiteral(" is not there to press");
                settle();
            }
            if (const QString fault = walkScreen(); !fault.isEmpty())
                return fault;
            gfDebug = false;
            if (!backToMenu())
                return walk->faults.value(0, QStringLiteral("the main menu did not come back"));
            if (walksDone > 0)
                roadGrowth[r] += heapInUseKiB() - heapBefore;
        }
        ++walksDone;
        return {};
    }
};

World* g_world = nullptr;

void BM_WalkEveryScreen(benchmark::State& state)
{
    if (!g_world || !g_world->ok || !g_world->backToMenu()) {
        state.SkipWithError("the program could not be set up");
        return;
    }
    const bool trace = qEnvironmentVariableIsSet("MK_WALK_TRACE");
    for (auto _ : state) {
        const double heapMenu = heapInUseKiB();
        const double rssMenu = residentMiB();
        std::vector<double> heap;
        const int walks = qEnvironmentVariableIntValue("MK_WALK_COUNT") > 0 ? qEnvironmentVariableIntValue("MK_WALK_COUNT") : kWalks;
        for (int walk = 1; walk <= walks; ++walk) {
            if (const QString fault = g_world->walkEveryScreen(); !fault.isEmpty()) {
                state.SkipWithError(QStringLiteral("walk %1: %2").arg(walk).arg(fault).toUtf8().constData());
                return;
            }
            heap.push_back(heapInUseKiB());
            if (trace)
                std::fprintf(stderr, "walk %2d: heap %9.1f KiB, resident %7.1f MiB, %d widgets; so far %d tabs, %d settings, %d patterns, %d months\n",
                             walk, heap.back(), residentMiB(), int(QApplication::allWidgets().size()), g_world->tabsSeen,
                             g_world->settingsSeen, g_world->patternsSeen, g_world->monthsSeen);
        }
        const double rssAfter = residentMiB();
        if (trace && walks > 1)
            for (size_t r = 0; r < roads().size(); ++r) {
                const auto& road = roads()[r];
                QString name = road.front().control.isEmpty() ? road.front().key.key() == Qt::Key_K ? QStringLiteral("Ctrl+K") : QStringLiteral("Ctrl+L")
                                                              : QString();
                for (const Step& s : road)
                    if (!s.control.isEmpty())
                        name += (name.isEmpty() ? QString() : QStringLiteral(" > ")) + s.control;
                std::fprintf(stderr, "road %-45s %7.2f KiB a walk\n", qPrintable(name), g_world->roadGrowth[r] / (walks - 1));
            }
        state.counters["heap_menu"] = heapMenu;
        state.counters["heap_walk1"] = heap.front();
        state.counters["heap_walk50"] = heap.back();
        state.counters["heap_x"] = heap.front() > 0 ? heap.back() / heap.front() : 0;
        if (int(heap.size()) >= kSlopeFrom)
            state.counters["growth_per_walk"] = slope({heap.begin() + (kSlopeFrom - 1), heap.end()});
        state.counters["rss_menu"] = rssMenu;
        state.counters["rss_after"] = rssAfter;
        state.counters["rss_x"] = rssMenu > 0 ? rssAfter / rssMenu : 0;
    }
}
BENCHMARK(BM_WalkEveryScreen)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    static char name[] = "memory_walk_bench";
    return mk::bench::benchMain<QApplication, World>(argc, argv, name, g_world);
}
