/*
 * Runs the card operations, the playback calls and two polling timers of a control on top of one
 * module state shared by all instances. The shared action mode is the gate: a card operation asks
 * whether the current mode admits it, sets its own mode, calls the backend and puts the mode back.
 * The update timer turns mode and progress into ModeChange and PositionChange, while the check
 * timer probes the card when the module is idle and raises StatusChange. Around long operations
 * and those events a QPointer tells whether the control outlived the host code that ran meanwhile.
 */
#include "surface/Pld_MkEnl.h"

#include "surface/ControlState.h"
#include "surface/GuardLauncher.h"
#include "surface/Playback.h"
#include "surface/VersionInfo.h"

#include <QPointer>

#include <array>
#include <climits>

namespace mk {

namespace {

// One handler for the whole process, not one per control; while it is null, AboutBox does nothing.
void (*aboutBoxHandler)(Pld_MkEnl&) = nullptr;

// Methods without a channel; any short, -1 included, is a channel to check.
constexpr int kNoChannel = INT_MIN;

// How a method leaves CardStatus (with AutoRead): "no card" makes the poll
// report the real state again; a few methods report their own result.
enum class StatusAfter { NoCard, Result };

} // namespace

Pld_MkEnl::Pld_MkEnl(QObject* parent) : QObject(parent)
{
    // A second control must not reset the mode or progress of an operation
    // that another one is running.
    ++controlModule().instances;
    // Connecting starts neither timer. Although enabled_ begins as true, ticks need a setter
    // first: setEnabled(true), a changed update interval, or setCheckCard(true) for the poll.
    connect(&timer1_, &QTimer::timeout, this, &Pld_MkEnl::onUpdateTimer);
    connect(&timer2_, &QTimer::timeout, this, &Pld_MkEnl::onCheckTimer);
}

Pld_MkEnl::~Pld_MkEnl()
{
    // A control going away takes a running playback with it.
    playbackAbort();
    timer1_.stop();
    timer2_.stop();
    ControlModule& m = controlModule();
    --m.instances;
    // The guard goes with the last control that asked for it.
    if (dozeward_ && --m.guardWanted == 0)
        endStandbyGuard();
}

void Pld_MkEnl::setAboutBoxHandler(void (*handler)(Pld_MkEnl&)) { aboutBoxHandler = handler; }

void Pld_MkEnl::onStatusChange(std::function<void(qint32)> handler)
{
    // A new handler replaces the old one, so at most one is connected. Disconnecting the default,
    // unconnected handle is harmless, and an empty handler leaves nothing connected.
    disconnect(statusHandler_);
    if (handler)
        statusHandler_ = connect(this, &Pld_MkEnl::StatusChange, this, std::move(handler));
}

void Pld_MkEnl::onPositionChange(std::function<void(qint32, qint32)> handler)
{
    disconnect(positionHandler_);
    if (handler)
        positionHandler_ = connect(this, &Pld_MkEnl::PositionChange, this, std::move(handler));
}

// --- properties -------------------------------------------------------------

void Pld_MkEnl::startUpdateTimer()
{
    // Forgetting the last reported mode makes the next tick emit ModeChange for any nonzero mode,
    // even one reported before.
    mlMode_ = 0;
    timer1_.start(updateInterval_);
}

void Pld_MkEnl::applyCheckCard()
{
    // The poll needs both flags, so setCheckCard(true) on a disabled control is merely remembered
    // until setEnabled(true) comes here.
    if (enabled_ && checkCard_) {
        if (autoRead_)
            cardStatus_ = kNoCardStatus;
        timer2_.start(checkInterval_);
    } else {
        timer2_.stop();
    }
}

// There is no early return for an unchanged value: enabling twice restarts both timers with full
// intervals. Disabling stops only the ticks; the card methods do not look at enabled_.
void Pld_MkEnl::setEnabled(bool on)
{
    modified_ = true;
    enabled_ = on;
    if (on) {
        startUpdateTimer();
        applyCheckCard();
    } else {
        timer1_.stop();
        timer2_.stop();
    }
}

void Pld_MkEnl::setUpDateInterval(qint32 ms)
{
    // Marked before the comparison, so putting the same value again still counts as a
    // modification.
    modified_ = true;
    if (ms == updateInterval_)
        return;
    // The clamped value is stored but the raw one is compared above, so a value that clamping
    // alters never matches and restarts the timer at each put.
    updateInterval_ = clampInterval(ms);
    if (enabled_) {
        timer1_.stop();
        startUpdateTimer();
    }
}

void Pld_MkEnl::setAutoRead(bool on)
{
    modified_ = true;
    // Takes effect with the next operation or poll; the present card status and the timers stay as
    // they are.
    autoRead_ = on;
}

void Pld_MkEnl::setCheckCard(bool on)
{
    modified_ = true;
    checkCard_ = on;
    applyCheckCard();
}

void Pld_MkEnl::setCheckInterval(qint32 ms)
{
    modified_ = true;
    if (ms == checkInterval_)
        return;
    checkInterval_ = clampInterval(ms);
    if (enabled_ && checkCard_) {
        timer2_.stop();
        applyCheckCard();
    }
}

void Pld_MkEnl::setDozeward(bool on)
{
    modified_ = true;
    // Without this return a repeated put would count twice. Each control adds at most one to
    // guardWanted, which its destructor takes back: with two controls asking the count is 2, the
    // first to withdraw leaves 1 and the guard running, the second reaches 0 and ends it.
    if (on == dozeward_)
        return;
    dozeward_ = on;
    ControlModule& m = controlModule();
    if (on) {
        ++m.guardWanted;
        // Also when another control asked first: a guard the user ended
        // from its menu comes back.
        startStandbyGuard();
    } else if (--m.guardWanted == 0) {
        endStandbyGuard();
    }
}

// These three read the shared state, so a control also shows the mode and progress of an operation
// that another control runs.
qint32 Pld_MkEnl::ActionMode() const { return controlModule().actionMode; }
qint32 Pld_MkEnl::Position() const { return controlModule().position; }
qint32 Pld_MkEnl::Length() const { return controlModule().length; }

QString Pld_MkEnl::MyVersion() const { return versionText(QString::fromLatin1(kControlFileVersion)); }
QString Pld_MkEnl::MyName() const { return QString::fromLatin1(kControlProductName); }
QString Pld_MkEnl::DriverVersion() const { return controlModule().backend->driverVersion(); }
QStringList Pld_MkEnl::readerNotes() const { return controlModule().backend->readerNotes(); }
QString Pld_MkEnl::DriverName() const { return controlModule().backend->driverName(); }

// The getters below talk to the device; while an operation or a playback
// holds it they leave it alone and answer as for "no answer".

qint32 Pld_MkEnl::CardExists()
{
    ControlModule& m = controlModule();
    if (!admitsCardMethod(m.actionMode))
        return busyCode(m.actionMode);
    // The mode found here may be that of a StatusChange handler in progress, so it is restored
    // instead of being set to idle.
    const int32_t before = m.actionMode;
    m.actionMode = amReading;
    const int32_t result = m.backend->identify();
    m.actionMode = before;
    // Stored whatever AutoRead says, unlike in runCardMethod; the next poll starts from this
    // value.
    cardStatus_ = result;
    return result;
}

QString Pld_MkEnl::PldCpuVersion()
{
    ControlModule& m = controlModule();
    if (!admitsCardMethod(m.actionMode))
        return firmwareText(0);
    const int32_t before = m.actionMode;
    m.actionMode = amReading;
    // Called for its effect on the backend alone: the result is dropped and the card status stays
    // untouched.
    m.backend->identify();
    const uint16_t version = m.backend->firmwareVersion();
    m.actionMode = before;
    return firmwareText(version);
}

qint32 Pld_MkEnl::Remain()
{
    ControlModule& m = controlModule();
    if (!admitsCardMethod(m.actionMode))
        return 0;
    return m.backend->remainMs();
}

QString Pld_MkEnl::ErrorMessage(qint32 lErrorNo) const
{
    return controlModule().backend->resultText(lErrorNo);
}

qint32 Pld_MkEnl::MessageTime(short iCh)
{
    ControlModule& m = controlModule();
    if (!isValidChannel(iCh) || !admitsCardMethod(m.actionMode))
        return 0;
    return m.backend->messageTimeMs(iCh);
}

qint32 Pld_MkEnl::ByteToTime(qint32 lByteCount)
{
    ControlModule& m = controlModule();
    if (lByteCount <= 0 || !admitsCardMethod(m.actionMode))
        return -1;
    // The block size is asked for only after identify succeeds; otherwise 0 goes into byteToTime,
    // which then settles the answer.
    const uint32_t bytesPerBlock = m.backend->identify() == 0 ? m.backend->bytesPerBlock() : 0;
    return byteToTime(lByteCount, bytesPerBlock);
}

// --- card methods -------------------------------------------------------------

template <typename Work>
qint32 Pld_MkEnl::runCardMethod(int32_t mode, bool resetProgress, int channel, Work work)
{
    ControlModule& m = controlModule();
    // This test comes before any write to the shared state, so a refused call leaves the progress
    // of the running operation intact.
    if (!admitsCardMethod(m.actionMode))
        return busyCode(m.actionMode);
    if (resetProgress) {
        m.position = 0;
        m.length = 0;
    }
    // Checked after the reset: a bad channel returns with position and length at 0, but with mode
    // and card status unchanged.
    if (channel != kNoChannel && !isValidChannel(channel))
        return kBadChannelCode;
    m.actionMode = mode;
    // The host may close the screen that owns this control from an event
    // handler run while the operation pumps; nothing of it is touched then.
    QPointer<Pld_MkEnl> self(this);
    // The work runs to its end before this returns, so lambdas may capture the caller's arguments
    // by reference. Past this line only locals and the module state are used, unless self is still
    // set.
    const auto [result, after] = work(*m.backend);
    if (self && autoRead_)
        cardStatus_ = after == StatusAfter::NoCard ? kNoCardStatus : result;
    m.actionMode = amIdle;
    return result;
}

namespace {
using Outcome = std::pair<int32_t, StatusAfter>;
}

qint32 Pld_MkEnl::ReadCardData(const QString& pszFileName)
{
    return runCardMethod(amReading, true, kNoChannel, [&](CardBackend& b) {
        // The backend is shared, so the flag is lent for this one call and cleared afterwards;
        // otherwise a read by another control would inherit it. The clearing goes through b, not
        // through this control, which may be gone by then.
        b.setStagedFiles(stagedFiles_);
        const qint32 r = b.readCardData(pszFileName);
        b.setStagedFiles(false);
        return Outcome{r, StatusAfter::NoCard};
    });
}

qint32 Pld_MkEnl::Format()
{
    return runCardMethod(amFormatting, true, kNoChannel,
                         [](CardBackend& b) { return Outcome{b.format(), StatusAfter::NoCard}; });
}

qint32 Pld_MkEnl::ReadMessage(short iCh, const QString& pszFileName)
{
    return runCardMethod(amReading, true, iCh, [&](CardBackend& b) {
        b.setStagedFiles(stagedFiles_);
        const qint32 r = b.readMessage(iCh, pszFileName);
        b.setStagedFiles(false);
        // The read's own code becomes the card status here, where ReadCardData falls back to "no
        // card".
        return Outcome{r, StatusAfter::Result};
    });
}

qint32 Pld_MkEnl::WriteMessage(short iCh, const QString& pszFileName)
{
    // An empty name, or one that starts with a zero character, erases.
    const bool erase = pszFileName.isEmpty() || pszFileName.front() == QChar(u'\0');
    return runCardMethod(amWriting, true, iCh, [&](CardBackend& b) {
        return Outcome{b.writeMessage(iCh, erase ? QString() : pszFileName), StatusAfter::NoCard};
    });
}

qint32 Pld_MkEnl::readMessageBytes(short iCh, pld::MessageBytes& wav)
{
    return runCardMethod(amReading, true, iCh, [&](CardBackend& b) {
        return Outcome{b.readMessageBytes(iCh, wav), StatusAfter::Result};
    });
}

qint32 Pld_MkEnl::writeMessageBytes(short iCh, std::span<const std::uint8_t> wav)
{
    return runCardMethod(amWriting, true, iCh, [&](CardBackend& b) {
        return Outcome{b.writeMessageBytes(iCh, wav), StatusAfter::NoCard};
    });
}

// Goes straight to the backend, with no mode check and no mode change.
void Pld_MkEnl::beginMessageBatch() { controlModule().backend->beginMessageBatch(); }

qint32 Pld_MkEnl::endMessageBatch()
{
    // Progress is not reset, so position and length keep the values they had before this closing
    // write.
    return runCardMethod(amWriting, false, kNoChannel,
                         [](CardBackend& b) { return Outcome{b.endMessageBatch(), StatusAfter::NoCard}; });
}

qint32 Pld_MkEnl::EraseMessage(short iCh)
{
    return runCardMethod(amErasing, true, iCh, [&](CardBackend& b) {
        return Outcome{b.writeMessage(iCh, QString()), StatusAfter::NoCard};
    });
}

qint32 Pld_MkEnl::Repair(qint32 lError)
{
    return runCardMethod(amRepairing, true, kNoChannel, [&](CardBackend& b) {
        // Only the system areas (604-609) and the message area (610) can be
        // repaired; the header and the map cannot.
        const bool repairable = lError >= 604 && lError <= 610;
        // Any other code, such as 603 or 611, fails without a call to the backend, yet still
        // leaves the status at "no card" under AutoRead.
        return Outcome{repairable ? b.repair(lError) : kRepairFailedCode, StatusAfter::NoCard};
    });
}

qint32 Pld_MkEnl::WriteCardData(const QString& pszFileName, const int16_t* pMode, bool bVercheck)
{
    // A null pMode hands the backend twelve zeros; any other pointer must have twelve readable
    // values behind it.
    std::array<int16_t, 12> flags{};
    if (pMode)
        std::copy(pMode, pMode + flags.size(), flags.begin());
    return runCardMethod(amWriting, true, kNoChannel, [&](CardBackend& b) {
        return Outcome{b.writeCardData(pszFileName, flags, bVercheck), StatusAfter::NoCard};
    });
}

qint32 Pld_MkEnl::WriteCardData(const QString& pszFileName, const QList<qint16>& pMode, bool bVercheck)
{
    // Fewer than twelve flags: the missing areas keep the card's bytes.
    std::array<int16_t, 12> flags{};
    // A list of three sets flags 0 to 2 and leaves 3 to 11 at zero; entries beyond the twelfth are
    // ignored.
    for (qsizetype i = 0; i < pMode.size() && i < qsizetype(flags.size()); ++i)
        flags[size_t(i)] = pMode[i];
    return WriteCardData(pszFileName, flags.data(), bVercheck);
}

qint32 Pld_MkEnl::GetCardError()
{
    ControlModule& m = controlModule();
    if (!admitsCardMethod(m.actionMode))
        return busyCode(m.actionMode);
    m.actionMode = amReading;
    int32_t result = m.backend->identify();
    // The identify result is stored in any case, the verify result only under AutoRead. If
    // identify gives 0 and verifyCard 605, the method returns 605, and the status ends as 605 with
    // AutoRead and as 0 without.
    cardStatus_ = result;
    if (result == 0)
        result = m.backend->verifyCard();
    if (autoRead_)
        cardStatus_ = result;
    m.actionMode = amIdle;
    return result;
}

qint32 Pld_MkEnl::SaveTotalData(const QString& pszFileName, const QString& pszOutDate)
{
    return runCardMethod(amReading, true, kNoChannel, [&](CardBackend& b) {
        b.setStagedFiles(stagedFiles_);
        const qint32 r = b.saveTotalData(pszFileName, pszOutDate);
        b.setStagedFiles(false);
        return Outcome{r, StatusAfter::Result};
    });
}

// --- playback -------------------------------------------------------------------

// Sound-device codes (1-99, negative) never become a card status.
void Pld_MkEnl::updateStatusAfterPlayback(qint32 result)
{
    if (autoRead_ && (result == 0 || result >= 100))
        cardStatus_ = result;
}

qint32 Pld_MkEnl::PlayMessage(short iCh, short iSpeed)
{
    ControlModule& m = controlModule();
    // The channel is checked before the mode here, so a bad channel is reported as such even while
    // the module is busy.
    if (!isValidChannel(iCh))
        return kBadChannelCode;
    if (!admitsCardMethod(m.actionMode))
        return busyCode(m.actionMode);
    // Playback reads the card on a connection of its own: what a batch of
    // message writes holds goes to the card first.
    if (const qint32 r = m.backend->settleMessageBatch(); r != 0)
        return r;
    m.position = 0;
    m.length = 0;
    // onUpdateTimer reports playback progress once playLength is nonzero; a leftover length would
    // show the previous message's figures.
    m.playLength = 0;
    m.playPosition = 0;
    m.actionMode = amPlaying;
    // The host may close the screen that owns this control while it waits.
    QPointer<Pld_MkEnl> self(this);
    // Returns only when the playback is over. Host events run during the wait, and StopMessage or
    // PauseMessage can arrive through them.
    const qint32 result = playbackPlay(iCh, iSpeed);
    if (self)
        updateStatusAfterPlayback(result);
    m.actionMode = amIdle;
    return result;
}

qint32 Pld_MkEnl::StopMessage()
{
    ControlModule& m = controlModule();
    if (!admitsPlaybackMethod(m.actionMode))
        return busyCode(m.actionMode);
    // When called from an event inside PlayMessage's wait, this ends the playback; the outer
    // PlayMessage then returns its own code and sets idle once more.
    const qint32 result = playbackStop();
    updateStatusAfterPlayback(result);
    m.actionMode = amIdle;
    return result;
}

qint32 Pld_MkEnl::PauseMessage()
{
    ControlModule& m = controlModule();
    if (!admitsPlaybackMethod(m.actionMode))
        return busyCode(m.actionMode);
    bool paused = false;
    const qint32 result = playbackPause(paused);
    updateStatusAfterPlayback(result);
    // After a failure the mode stays as it was, because `paused` is meaningful only on success.
    if (result == 0)
        m.actionMode = paused ? amPaused : amPlaying;
    return result;
}

void Pld_MkEnl::AboutBox()
{
    if (aboutBoxHandler)
        aboutBoxHandler(*this);
}

// --- timers -----------------------------------------------------------------

void Pld_MkEnl::onUpdateTimer()
{
    ControlModule& m = controlModule();
    emit modeMarkChanged(true);
    // The mode is sampled, so an operation that starts and ends between two ticks goes unreported.
    // A tick that finds a new mode emits ModeChange alone; progress waits for the next one.
    if (m.actionMode != mlMode_) {
        if (m.actionMode == amIdle) {
            m.position = 0;
            m.length = 0;
        }
        // Updated before the signal, so a handler that asks reportedMode gets the new mode.
        mlMode_ = m.actionMode;
        QPointer<Pld_MkEnl> self(this);
        emit ModeChange(mlMode_);
        if (!self)
            return;
    } else {
        switch (m.actionMode) {
        case amIdle:
            m.position = 0;
            m.length = 0;
            break;
        case amPlaying:
        case amPaused:
            if (m.playLength != 0) {
                // Copied into the shared progress first, so Position and Length agree with the
                // event's arguments.
                m.length = m.playLength;
                m.position = m.playPosition;
                QPointer<Pld_MkEnl> self(this);
                emit PositionChange(m.position, m.length);
                if (!self)
                    return;
            }
            break;
        case amErasing:
        case amWriting:
        case amReading:
        case amFormatting:
        case amRepairing:
        case 8: {
            // A zero length means there is no total to report against, so no event is sent.
            if (m.length != 0) {
                QPointer<Pld_MkEnl> self(this);
                emit PositionChange(m.position, m.length);
                if (!self)
                    return;
            }
            break;
        }
        default:
            break;
        }
    }
    emit modeMarkChanged(false);
}

void Pld_MkEnl::onCheckTimer()
{
    ControlModule& m = controlModule();
    // A tick during any operation skips the probe; the timer keeps running and a later tick tries
    // again.
    if (m.actionMode == amIdle) {
        emit statusMarkChanged(true);
        m.actionMode = amReading;
        const int32_t probe = m.backend->identify();
        int32_t confirmed = 0;
        // verifyCard is passed as a callable so that pollStep decides whether to run it. When it
        // returns true, `confirmed` holds the status to store and announce.
        if (pollStep(m, {cardStatus_, probe, autoRead_}, [&] { return m.backend->verifyCard(); },
                     confirmed)) {
            cardStatus_ = confirmed;
            m.actionMode = amFiring;
            // The handler may call card methods (mode 9 admits them) and may
            // even destroy this control.
            QPointer<Pld_MkEnl> self(this);
            emit StatusChange(cardStatus_);
            if (!self) {
                // The mode outlives this control: left at amFiring, it would keep the polls of the
                // other controls from running, as they need amIdle.
                m.actionMode = amIdle;
                return;
            }
            m.actionMode = amReading;
        }
        m.actionMode = amIdle;
    }
    emit statusMarkChanged(false);
}

} // namespace mk
