#include "surface/Playback.h"

#include "sound/CardPlayback.h"
#include "sound/Clock.h"
#include "surface/ControlState.h"
#include "sound/PldMessageSource.h"
#include "sound/SystemSink.h"

#include <QCoreApplication>

namespace mk {

namespace {

// Host events run between the waits of a playback in batches of at most
// this many ms, so a flood of events cannot starve the wait.
constexpr int kPumpBudgetMs = 5;

// Torn down in reverse: the engine first (it joins its thread), the output
// after the clock it may read.
struct ModulePlayback {
    std::unique_ptr<sound::Clock> clock;
    std::unique_ptr<sound::AudioSink> sink;
    std::unique_ptr<sound::MessageBlockSource> fixedCard;   // tests
    std::unique_ptr<sound::MessageBlockSource> card;        // the reader of the running play
    std::unique_ptr<sound::CardPlayback> engine;

    void build(std::unique_ptr<sound::AudioSink> s, std::unique_ptr<sound::Clock> c)
    {
        sink = s ? std::move(s) : sound::makeSystemSink();
        clock = c ? std::move(c) : std::make_unique<sound::SystemClock>();
        engine = std::make_unique<sound::CardPlayback>(*sink, *clock, [this] { pump(); });
    }

    // Keeps the tick's figures current, then lets the host's events run.
    void pump()
    {
        ControlModule& m = controlModule();
        m.playLength = engine->messageLengthMs();
        m.playPosition = engine->playedMs();
        if (m.pump)
            m.pump();
        else
            QCoreApplication::processEvents(QEventLoop::AllEvents, kPumpBudgetMs);
    }

    sound::MessageBlockSource& cardForPlay()
    {
        if (fixedCard)
            return *fixedCard;
        // Every card operation connects afresh to the reader named now.
        card = std::make_unique<sound::PldMessageSource>(pld::makeTransportFromEnvironment());
        return *card;
    }
};

ModulePlayback& playback()
{
    static ModulePlayback p;
    if (!p.engine)
        p.build(nullptr, nullptr);
    return p;
}

} // namespace

int32_t playbackPlay(int channel, int speed)
{
    ModulePlayback& p = playback();
    sound::CardPlayback& e = *p.engine;
    int32_t r = e.wavDeviceOpen(speed);
    if (r == 0)
        r = e.wavCardPlay(p.cardForPlay(), channel, true);
    if (r == 0)
        r = e.wavDeviceClose();
    ControlModule& m = controlModule();
    m.playLength = e.messageLengthMs();
    m.playPosition = e.playedMs();
    return r;
}

int32_t playbackStop()
{
    sound::CardPlayback& e = *playback().engine;
    e.wavCardStop();
    return e.wavDeviceClose();
}

int32_t playbackPause(bool& pausedNow)
{
    sound::CardPlayback& e = *playback().engine;
    const int32_t r = e.wavCardPause();
    pausedNow = e.paused();
    return r;
}

void playbackAbort() { playback().engine->wavCardAbort(); }

int32_t playbackLengthMs() { return playback().engine->messageLengthMs(); }
int32_t playbackPlayedMs() { return playback().engine->playedMs(); }

void usePlaybackDevices(std::unique_ptr<sound::AudioSink> sink, std::unique_ptr<sound::Clock> clock,
                        std::unique_ptr<sound::MessageBlockSource> card)
{
    ModulePlayback& p = playback();
    p.engine.reset();   // aborts and joins anything running
    p.card.reset();
    p.fixedCard = std::move(card);
    p.build(std::move(sink), std::move(clock));
}

} // namespace mk
