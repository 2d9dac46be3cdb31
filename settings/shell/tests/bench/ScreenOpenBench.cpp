// Opening each screen of the program the way a user does, in the real frame
// on a fully populated settings set and a full emulated card (the registered
// data of the set, a one-minute message on every channel, the unit's program
// image): the click (or key) on the screen's entry, through the window, to
// the end of the screen's first paint, and on until the program has settled
// (100 ms with nothing to do, capped at 3 s). Every iteration also opens two
// plain reference screens of 120 labels and buttons in the same frame, so
// each figure comes with its own yardsticks from the same moment of the same
// run: one by the screen road (the main menu's button, the screen registry,
// the opener hidden), one placed straight in the frame (made and shown as an
// MDI sub-window, nothing else).
//
// Counters (medians over the iterations): open_ms and settle_ms of the
// screen; ref_ms and ref_settle_ms of the reference by the screen road,
// ref_direct_ms and ref_direct_settle_ms of the one placed straight in the
// frame; x_ref and x_ref_direct the ratios open / reference open, settle_x
// and settle_x_direct the ratios of the settle times. The steps on an open
// screen (a settings tab, a calendar month) give their settle against the
// reference's one-step scroll that rewrites its 120 texts (settle_x) and
// against the two references' openings (x_ref_open, x_ref_direct_open).
// The card screen is timed twice: to its first paint (Card), and to the
// first paint after its card read, when the card's rows are on screen and
// it can be used (CardRows).
//
// Runs on the display it finds; without one it uses the offscreen platform.
// Closest to the user is a real X server:
//   xvfb-run -s "-screen 0 1280x1024x24" build/bin/screen_open_bench
#include "core/CardBlockFlags.h"
#include "core/CardImage.h"
#include "card/CardImageWriter.h"
#include "store/DerivedFlags.h"
#include "core/MessageFile.h"
#include "store/Clock.h"
#include "surface/ControlState.h"
#include "store/Database.h"
#include "shell/ui/ProgramScreens.h"
#include "store/ErrorReport.h"
#include "screens/FormBase.h"
#include "store/ui/Fonts.h"
#include "store/Globals.h"
#include "screens/HtmlHelp.h"
#include "surface/Pld_MkEnl.h"
#include "store/bench/PopulatedSet.h"
#include "store/ProjectFile.h"
#include "store/SettingData.h"
#include "store/SettingState.h"
#include "store/ui/QtUiPort.h"
#include "shell/tests/TestFolder.h"
#include "shell/tests/bench/ProgramBench.h"
#include "common/testing/TestSupport.h"
#include "common/testing/WindowInput.h"
#include "card/ui/frmCard.h"
#include "shell/ui/frmMain.h"
#include "shell/ui/frmMenu.h"
#include "print/ui/frmPrinter.h"
#include "shell/ui/frmSetting.h"
#include "shell/ui/frmShowFlow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace {

using Steady = std::chrono::steady_clock;

double msBetween(Steady::time_point a, Steady::time_point b)
{
    return std::chrono::duration<double, std::milli>(b - a).count();
}

constexpr int kQuietMs = 100;
constexpr int kCapMs = 3000;

// What one opening measured; paintMs is 0 when the screen never painted.
struct Timing {
    double paintMs = 0;
    double settleMs = 0;
    bool capped = false;  // still busy after kCapMs
};

// Watches every event the application delivers while armed. The first paint
// of the target (a widget of that object name or inside one) is the run of
// paint events that carried it: the widget repaint sends them one after the
// other at one depth, parents before children, then flushes. The run ends
// when an event of another kind starts at that depth or above, or when the
// event that carried it (an update request, an expose, or the click whose
// handler repainted at once) returns; its end is the end of its last paint.
// The program has settled when nothing was delivered for kQuietMs.
struct Probe {
    bool armed = false;
    QString target;
    Steady::time_point t0;
    int depth = 0;
    int paintDepth = 0;  // depth of the run of paints that shows the target
    Steady::time_point lastPaint;
    std::optional<Steady::time_point> firstPaint;
    Steady::time_point lastWork;
    std::optional<Steady::time_point> settled;
    bool capped = false;
    QTimer* quiet = nullptr;
    QTimer* cap = nullptr;
    std::function<void()> onSettled;
    // When set, only a paint that starts while it holds counts as the first
    // paint: the card screen's rows are on screen only after its card read.
    std::function<bool()> ready;
    int quietMs = kQuietMs;

    bool inTarget(QObject* o) const
    {
        auto* w = qobject_cast<QWidget*>(o);
        for (; w; w = w->parentWidget())
            if (w->objectName() == target)
                return true;
        return false;
    }
    void endOfFirstPaint()
    {
        firstPaint = lastPaint;
        lastWork = lastPaint;
        quiet->start(quietMs);
    }
};

Probe g_probe;

class BenchApp : public QApplication {
public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* e) override
    {
        Probe& p = g_probe;
        if (!p.armed || receiver == p.quiet || receiver == p.cap)
            return QApplication::notify(receiver, e);
        const bool paint = e->type() == QEvent::Paint;
        ++p.depth;
        if (!p.firstPaint) {
            if (p.paintDepth == 0 && paint && p.inTarget(receiver) && (!p.ready || p.ready()))
                p.paintDepth = p.depth;
            else if (p.paintDepth > 0 && !paint && p.depth <= p.paintDepth)
                p.endOfFirstPaint();
        }
        const bool result = QApplication::notify(receiver, e);
        --p.depth;
        if (!p.armed)
            return result;
        const auto now = Steady::now();
        if (!p.firstPaint && p.paintDepth > 0) {
            if (paint && p.depth == p.paintDepth - 1)
                p.lastPaint = now;
            if (p.depth < p.paintDepth - 1)
                p.endOfFirstPaint();
        } else if (p.firstPaint && p.depth == 0 && !p.settled) {
            p.lastWork = now;
            p.quiet->start(p.quietMs);
        }
        return result;
    }
};

void finishProbe(bool capped)
{
    Probe& p = g_probe;
    if (p.settled || !p.armed)
        return;
    p.settled = p.firstPaint ? p.lastWork : Steady::now();
    p.capped = capped;
    p.quiet->stop();
    p.cap->stop();
    if (p.onSettled)
        p.onSettled();
}

// A modal window that opened is closed once it has settled, as a user
// would close it: Escape, then its close.
void closeModal()
{
    QWidget* m = QApplication::activeModalWidget();
    if (!m)
        return;
    QTest::keyClick(m->windowHandle(), Qt::Key_Escape);
    if (m->isVisible()) {
        if (auto* d = qobject_cast<QDialog*>(m))
            d->reject();
        else
            m->close();
    }
}

// Times `act` (one click or key through the window) until `target` has
// painted and the program has settled.
Timing measure(const QString& target, const std::function<void()>& act)
{
    Probe& p = g_probe;
    p.target = target;
    p.depth = 0;
    p.paintDepth = 0;
    p.firstPaint.reset();
    p.settled.reset();
    p.capped = false;
    p.onSettled = [] { closeModal(); };
    p.cap->start(kCapMs);
    p.armed = true;
    p.t0 = Steady::now();
    act();
    if (!p.settled) {
        QEventLoop loop;
        p.onSettled = [&loop] {
            closeModal();
            loop.quit();
        };
        loop.exec();
    }
    p.armed = false;
    p.onSettled = nullptr;
    Timing t;
    if (p.firstPaint)
        t.paintMs = msBetween(p.t0, *p.firstPaint);
    t.settleMs = msBetween(p.t0, *p.settled);
    t.capped = p.capped;
    return t;
}

// Lets whatever an untimed step started finish: nothing delivered for
// quietMs.
void settleUntimed(int quietMs = kQuietMs)
{
    g_probe.quietMs = quietMs;
    measure(QString(), [] {
        g_probe.paintDepth = 0;
        g_probe.firstPaint = Steady::now();
        g_probe.lastWork = *g_probe.firstPaint;
        g_probe.quiet->start(g_probe.quietMs);
    });
    g_probe.quietMs = kQuietMs;
}

// The yardstick: 60 labels and 60 buttons (the last one its back button),
// and a scroll bar whose one step rewrites all 120 texts.
class frmReference : public mk::FormBase {
public:
    frmReference() : FormBase(QStringLiteral("frmReference"))
    {
        constexpr int cols = 10, rows = 12, w = 96, h = 30;
        for (int i = 0; i < cols * rows; ++i) {
            const QRect r(8 + (i % cols) * (w + 4), 8 + (i / cols) * (h + 4), w, h);
            QWidget* x = nullptr;
            if (i % 2 == 0) {
                auto* l = new QLabel(this);
                l->setFrameShape(QFrame::Box);
                l->setAlignment(Qt::AlignCenter);
                m_labels.push_back(l);
                x = l;
            } else if (i == cols * rows - 1) {
                m_back = new QPushButton(QStringLiteral("戻る"), this);
                m_back->setObjectName(QStringLiteral("cmdBack"));
                connect(m_back, &QPushButton::clicked, this, [this] { unloadForm(); });
                x = m_back;
            } else {
                auto* b = new QPushButton(this);
                m_buttons.push_back(b);
                x = b;
            }
            x->setGeometry(r);
        }
        m_scroll = new QScrollBar(Qt::Vertical, this);
        m_scroll->setObjectName(QStringLiteral("vscReference"));
        m_scroll->setGeometry(8 + cols * (w + 4), 8, 18, rows * (h + 4) - 4);
        m_scroll->setRange(0, 59);
        connect(m_scroll, &QScrollBar::valueChanged, this, [this](int v) { fill(v); });
        fill(0);
        setFixedSize(m_scroll->geometry().right() + 9, rows * (h + 4) + 12);
    }
    void msbShowForm(QWidget* objForm)
    {
        beginShow(objForm);
        setCaption(QStringLiteral("基準画面"));
        endShow(m_back);
    }
    QScrollBar* scrollBar() const { return m_scroll; }

private:
    void fill(int month)
    {
        for (size_t i = 0; i < m_labels.size(); ++i)
            m_labels[i]->setText(QStringLiteral("%1月%2日").arg(1 + month % 12).arg(i + 1));
        for (size_t i = 0; i < m_buttons.size(); ++i)
            m_buttons[i]->setText(QStringLiteral("設定%1").arg(month * 100 + int(i)));
    }
    std::vector<QLabel*> m_labels;
    std::vector<QPushButton*> m_buttons;
    QPushButton* m_back = nullptr;
    QScrollBar* m_scroll = nullptr;
};

// The program as the user has it: the frame with every screen registered,
// the main menu in front, a fully populated set and a full card.
struct World : mk::bench::ProgramWorld {
    QTimer quiet, cap;
    bool ok = false;

    World() : ProgramWorld("screen_open_bench")
    {
        g_probe.quiet = &quiet;
        g_probe.cap = &cap;
        quiet.setSingleShot(true);
        cap.setSingleShot(true);
        QObject::connect(&quiet, &QTimer::timeout, [] { finishProbe(false); });
        QObject::connect(&cap, &QTimer::timeout, [] { finishProbe(true); });
        if (!start())
            return;
        settleUntimed();
        ok = true;
    }
};

World* g_world = nullptr;

QAbstractButton* backButtonOf(QWidget* screen)
{
    for (QAbstractButton* b : screen->findChildren<QAbstractButton*>())
        if ((b->objectName() == QLatin1String("cmdBack") || b->toolTip().endsWith(QStringLiteral("へ戻ります。")))
            && b->isVisible() && b->isEnabled())
            return b;
    return nullptr;
}

// Back from the screen in front, by its back button; true when it left.
bool goBack()
{
    mk::FormBase* s = g_world->front();
    if (!s || s == g_world->menu)
        return s == g_world->menu;
    QAbstractButton* back = backButtonOf(s);
    if (!back)
        return false;
    mk::test::click(back);
    settleUntimed();
    return g_world->front() != s;
}

bool backToMenu()
{
    for (int i = 0; i < 6 && g_world->front() != g_world->menu; ++i)
        if (!goBack())
            return false;
    return g_world->front() == g_world->menu;
}

template <class T = QWidget>
T* child(QWidget* in, const QString& name)
{
    if (!in)
        return nullptr;
    T* w = in->findChild<T*>(name);
    return w && w->isVisible() && w->isEnabled() ? w : nullptr;
}

QWidget* menuButton(int index) { return g_world->menu->cmdMenu[static_cast<size_t>(index)]; }

using mk::bench::click;
using mk::bench::key;
using mk::bench::Step;

bool perform(const Step& s) { return mk::bench::perform(*g_world, s); }

// The reference opens from the main menu's card button, by the menu's own road.
Timing openReference()
{
    mk::ScopedScreen ref(QStringLiteral("frmCard"), [](QWidget* objForm, const QVariantList&) {
        (new frmReference)->msbShowForm(objForm);
    });
    const Timing t = measure(QStringLiteral("frmReference"), [] { mk::test::click(menuButton(mk::btnCard)); });
    backToMenu();
    return t;
}

// The same reference placed straight in the frame: made and shown as an MDI
// sub-window, without the registry, the opener's hiding or the busy cursor.
// The main menu's clock behind it is stopped meanwhile, as the screen road
// stops it: its ticks are not the reference's work.
Timing openDirectReference()
{
    g_world->menu->tmrNow->stop();
    QMdiSubWindow* sub = nullptr;
    const Timing t = measure(QStringLiteral("frmReference"), [&sub] {
        auto* ref = new frmReference;
        ref->setWindowTitle(QStringLiteral("基準画面"));
        sub = g_world->frame->mdiArea()->addSubWindow(ref, Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
        sub->move(0, 0);
        sub->show();
    });
    delete sub;
    if (auto* menuSub = qobject_cast<QMdiSubWindow*>(g_world->menu->parentWidget()))
        g_world->frame->mdiArea()->setActiveSubWindow(menuSub);
    g_world->menu->tmrNow->start(200);
    settleUntimed();
    return t;
}

// Both references, one after the other.
struct References {
    Timing road, direct;
};

// Both references, one after the other, once the work the last screen left
// behind has ended: the frame arranges its area 200 ms after a screen with
// a menu bar of its own has gone. The main menu's clock, which the road
// stops anyway, is stopped for that wait (the steps' reference does the
// same).
References openReferences()
{
    g_world->menu->tmrNow->stop();
    settleUntimed(300);
    return {openReference(), openDirectReference()};
}

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

double ratio(double a, double b) { return b > 0 ? a / b : 0; }

// `r` is the screen road's reference (or its step), `d` the one placed
// straight in the frame.
struct Figures {
    std::vector<double> open, settle, ref, refSettle, xRef, settleX;
    std::vector<double> direct, directSettle, xDirect, settleXDirect;
    int capped = 0;
    void add(const Timing& s, const Timing& r, const Timing& d)
    {
        capped += s.capped ? 1 : 0;
        open.push_back(s.paintMs);
        settle.push_back(s.settleMs);
        ref.push_back(r.paintMs);
        refSettle.push_back(r.settleMs);
        xRef.push_back(ratio(s.paintMs, r.paintMs));
        settleX.push_back(ratio(s.settleMs, r.settleMs));
        direct.push_back(d.paintMs);
        directSettle.push_back(d.settleMs);
        xDirect.push_back(ratio(s.paintMs, d.paintMs));
        settleXDirect.push_back(ratio(s.settleMs, d.settleMs));
    }
    void report(benchmark::State& state, bool opening) const
    {
        state.counters["ref_ms"] = median(ref);
        state.counters["ref_settle_ms"] = median(refSettle);
        state.counters["ref_direct_ms"] = median(direct);
        state.counters["ref_direct_settle_ms"] = median(directSettle);
        state.counters["settle_ms"] = median(settle);
        state.counters["settle_x"] = median(settleX);
        if (capped > 0)
            state.counters["capped"] = capped;
        if (opening) {
            state.counters["open_ms"] = median(open);
            state.counters["x_ref"] = median(xRef);
            state.counters["x_ref_direct"] = median(xDirect);
            state.counters["settle_x_direct"] = median(settleXDirect);
        }
    }
};

bool ready(benchmark::State& state)
{
    if (!g_world || !g_world->ok) {
        state.SkipWithError("the program could not be set up");
        return false;
    }
    if (!backToMenu()) {
        state.SkipWithError("the main menu is not in front");
        return false;
    }
    // A window manager gives the frame the keyboard back when a dialog
    // closes; without one (a bare X server) that is done here.
    if (!QApplication::activeWindow()) {
        g_world->frame->activateWindow();
        (void)QTest::qWaitForWindowActive(g_world->frame.get(), 2000);
    }
    return true;
}

// Opens `target` by `road` (every step but the last untimed), times the last
// step, and goes back to the main menu.
void openingBench(benchmark::State& state, const QString& target, const std::vector<Step>& road,
                  std::function<bool()> shown = {})
{
    if (!ready(state))
        return;
    auto once = [&](Timing& t) {
        for (size_t i = 0; i + 1 < road.size(); ++i) {
            if (!perform(road[i]))
                return false;
            settleUntimed();
        }
        bool done = true;
        g_probe.ready = shown;
        t = measure(target, [&] { done = perform(road.back()); });
        g_probe.ready = nullptr;
        const bool painted = t.paintMs > 0;
        return backToMenu() && done && painted;
    };
    Timing warm;
    openReferences();
    if (!once(warm)) {
        state.SkipWithError(("the road to " + target + " failed").toUtf8().constData());
        return;
    }
    Figures f;
    for (auto _ : state) {
        const References r = openReferences();
        Timing s;
        if (!once(s)) {
            state.SkipWithError(("the road to " + target + " failed").toUtf8().constData());
            return;
        }
        f.add(s, r.road, r.direct);
        state.SetIterationTime(s.paintMs / 1000);
    }
    f.report(state, true);
}

// A step on a screen that is already open (a tab, a month): `road` leads
// there untimed, the click on `stepTarget` is timed to its settle, against
// the reference's own step (one scroll that rewrites all its texts:
// settle_x) and against the two references' openings (x_ref_open,
// x_ref_direct_open).
void stepBench(benchmark::State& state, const QString& target, const std::vector<Step>& road,
               const std::function<QWidget*()>& stepTarget, const std::function<QPoint(QWidget*)>& where)
{
    if (!ready(state))
        return;
    struct Ref {
        Timing open, step, direct;
    };
    auto reference = [] {
        Ref t;
        g_world->menu->tmrNow->stop();
        settleUntimed(300);
        mk::ScopedScreen ref(QStringLiteral("frmCard"), [](QWidget* objForm, const QVariantList&) {
            (new frmReference)->msbShowForm(objForm);
        });
        t.open = measure(QStringLiteral("frmReference"), [] { mk::test::click(menuButton(mk::btnCard)); });
        auto* bar = g_world->front() ? g_world->front()->findChild<QScrollBar*>(QStringLiteral("vscReference")) : nullptr;
        if (bar)
            t.step = measure(QStringLiteral("frmReference"), [bar] {
                mk::test::click(bar, Qt::LeftButton, {}, QPoint(bar->width() / 2, bar->height() - 6));
            });
        backToMenu();
        t.direct = openDirectReference();
        return t;
    };
    Figures f;
    std::vector<double> againstOpening, againstDirect;
    reference();
    for (auto _ : state) {
        const Ref r = reference();
        for (const Step& s : road) {
            if (!perform(s)) {
                state.SkipWithError(("the road to " + target + " failed").toUtf8().constData());
                return;
            }
            settleUntimed();
        }
        QWidget* w = stepTarget();
        if (!w) {
            state.SkipWithError("the control to step is not there");
            return;
        }
        const Timing s = measure(target, [&] { mk::test::click(w, Qt::LeftButton, {}, where(w)); });
        backToMenu();
        f.add(s, r.step, r.direct);
        againstOpening.push_back(ratio(s.settleMs, r.open.paintMs));
        againstDirect.push_back(ratio(s.settleMs, r.direct.paintMs));
        state.SetIterationTime(s.settleMs / 1000);
    }
    f.report(state, false);
    state.counters["x_ref_open"] = median(againstOpening);
    state.counters["x_ref_direct_open"] = median(againstDirect);
}

QPoint centre(QWidget* w) { return w->rect().center(); }

#define MK_SCREEN_BENCH(name, target, ...)                                                                            \
    void BM_Open_##name(benchmark::State& state) { openingBench(state, QStringLiteral(target), {__VA_ARGS__}); }      \
    BENCHMARK(BM_Open_##name)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(15)

MK_SCREEN_BENCH(Card, "frmCard", click("cmdMenu_7"));
// The card screen until the card's rows are on screen: its first paint after
// the card was read, the rows filled and the screen usable again.
void BM_Open_CardRows(benchmark::State& state)
{
    openingBench(state, QStringLiteral("frmCard"), {click("cmdMenu_7")}, [] {
        auto* card = qobject_cast<mk::frmCard*>(g_world->front());
        return card && card->cardState() == mk::card::CardState::Usable && card->isEnabled()
            && card->sstCardData->rowCount() > 0 && card->picLoadMessage->isHidden();
    });
}
BENCHMARK(BM_Open_CardRows)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(15);
MK_SCREEN_BENCH(Messages, "frmMessage", click("cmdMenu_6"));
MK_SCREEN_BENCH(WeeklyOverview, "frmPatternCopy", click("cmdMenu_5"));
MK_SCREEN_BENCH(Flow1, "frmShowFlow", click("cmdMenu_1"));
MK_SCREEN_BENCH(Flow2, "frmShowFlow", click("cmdMenu_2"));
MK_SCREEN_BENCH(Flow3, "frmShowFlow", click("cmdMenu_3"));
MK_SCREEN_BENCH(Flow4, "frmShowFlow", click("cmdMenu_4"));
MK_SCREEN_BENCH(Flow5, "frmShowFlow", key(Qt::CTRL | Qt::Key_K));
MK_SCREEN_BENCH(SettingsEditor, "frmSetting", key(Qt::CTRL | Qt::Key_L));
MK_SCREEN_BENCH(GroupsAndSteps, "frmGroupStep", click("cmdMenu_1"), click("cmdAnsTrans_1"));
MK_SCREEN_BENCH(TreeGroups, "frmGroupStep", click("cmdMenu_2"), click("cmdAnsTree_1"));
MK_SCREEN_BENCH(Destinations, "frmSetTel", click("cmdMenu_3"), click("cmdTransOnly_1"));
MK_SCREEN_BENCH(DayPatterns, "frmPattern", click("cmdMenu_5"), click("cmdPattern_1"));
MK_SCREEN_BENCH(SpecificDayCalendar, "frmSchedule", click("cmdMenu_5"), click("cmdYear"));
MK_SCREEN_BENCH(SpecificDayList, "frmYear", click("cmdMenu_5"), click("cmdYear"), click("cmdYear"));
MK_SCREEN_BENCH(Holidays, "frmSyukujitu", click("cmdMenu_5"), click("cmdPattern_8"), click("cmdSyukujitu"));

// Each tab of the settings editor from the line tab, in debug mode, where
// every tab is there to choose, against a one-step scroll of the reference.
void BM_SettingsTabSwitch(benchmark::State& state)
{
    const int tab = int(state.range(0));
    gfDebug = true;
    stepBench(
        state, QStringLiteral("frmSetting"), {key(Qt::CTRL | Qt::Key_L)},
        [tab]() -> QWidget* { return child(g_world->front(), QStringLiteral("optSetting_%1").arg(tab)); }, centre);
    gfDebug = false;
}
BENCHMARK(BM_SettingsTabSwitch)->ArgName("tab")->DenseRange(1, 4)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(15);

// One month on in the specific-day calendar (the scroll bar's lower arrow),
// against the reference's one step that rewrites all its texts.
void BM_CalendarScroll(benchmark::State& state)
{
    stepBench(
        state, QStringLiteral("frmSchedule"), {click("cmdMenu_5"), click("cmdYear")},
        []() -> QWidget* { return child(g_world->front(), QStringLiteral("vscJump")); },
        [](QWidget* w) { return QPoint(w->width() / 2, w->height() - 6); });
}
BENCHMARK(BM_CalendarScroll)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(15);

} // namespace

// The specific-day list on 1, 365 and 1,826 registrations (a day, a year,
// every day of the five years), each opened in every iteration beside the
// reference (ref_ms): x_ref_<days> is its first paint against the reference's,
// open_ms_<days> and settle_ms_<days> its own times, and growth the 1,826
// days' first paint over the single day's. The set is left with every day.
namespace {

void setSpecificDays(int count)
{
    sql::Database db;
    gsbOpenDataBase(db, g_world->folder.file(mk::kWorkDbName));
    {
        sql::Transaction tx(db);
        mk::bench::writeSpecificDays(db, count);
        tx.commit();
    }
    gsbCloseDataBase(db);
}

void BM_SpecificDayListScaling(benchmark::State& state)
{
    if (!ready(state))
        return;
    const std::vector<Step> road{click("cmdMenu_5"), click("cmdYear"), click("cmdYear")};
    const int counts[] = {1, 365, 1826};
    auto open = [&](int count, Timing& t) {
        setSpecificDays(count);
        for (size_t i = 0; i + 1 < road.size(); ++i) {
            if (!perform(road[i]))
                return false;
            settleUntimed();
        }
        bool done = true;
        t = measure(QStringLiteral("frmYear"), [&] { done = perform(road.back()); });
        return backToMenu() && done && t.paintMs > 0;
    };
    Timing warm;
    openReference();
    bool ok = open(counts[0], warm);
    std::vector<double> ref, ratio[3], paint[3], settle[3];
    for (auto _ : state) {
        if (!ok)
            break;
        const Timing r = openReference();
        ref.push_back(r.paintMs);
        double sum = 0;
        for (int k = 0; k < 3 && ok; ++k) {
            Timing t;
            ok = open(counts[k], t);
            paint[k].push_back(t.paintMs);
            settle[k].push_back(t.settleMs);
            ratio[k].push_back(r.paintMs > 0 ? t.paintMs / r.paintMs : 0);
            sum += t.paintMs;
        }
        state.SetIterationTime(sum / 1000);
    }
    setSpecificDays(-1);
    if (!ok) {
        state.SkipWithError("the road to frmYear failed");
        return;
    }
    for (int k = 0; k < 3; ++k) {
        const std::string days = std::to_string(counts[k]);
        state.counters["x_ref_" + days] = median(ratio[k]);
        state.counters["open_ms_" + days] = median(paint[k]);
        state.counters["settle_ms_" + days] = median(settle[k]);
    }
    state.counters["ref_ms"] = median(ref);
    state.counters["growth"] = median(paint[0]) > 0 ? median(paint[2]) / median(paint[0]) : 0;
}
BENCHMARK(BM_SpecificDayListScaling)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

} // namespace

int main(int argc, char** argv)
{
    static char name[] = "screen_open_bench";
    return mk::bench::benchMain<BenchApp, World>(argc, argv, name, g_world);
}
