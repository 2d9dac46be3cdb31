/*
 * Keeps the process's single control state, connects it to a card backend, and derives texts,
 * playing times and confirmed status changes. The first use of the module creates the backend and
 * installs hooks that run the host's events and write progress back into the same module. The
 * status poll keeps its candidate there too, between ticks.
 */
#include "surface/ControlState.h"

#include <QCoreApplication>
#include <QElapsedTimer>

namespace mk {

namespace {

// Card operations offer to run the host's events between blocks; Qt's own
// loop runs at most this often, which keeps the screen live without costing
// more than the blocks themselves.
constexpr qint64 kPumpIntervalMs = 15;

void installHooks(ControlModule& m)
{
    CardHooks hooks;
    hooks.pump = [&m, last = QElapsedTimer()]() mutable {
        if (m.pump) {
            m.pump();
        } else if (!last.isValid() || last.elapsed() >= kPumpIntervalMs) {
            QCoreApplication::processEvents();
            last.start();
        }
    };
    hooks.progress = [&m](int32_t position, int32_t length) {
        m.position = position;
        m.length = length;
    };
    m.backend->setHooks(std::move(hooks));
}

} // namespace

ControlModule& controlModule()
{
    static ControlModule module;
    if (!module.backend) {
        module.backend = makeCardBackend();
        installHooks(module);
    }
    return module;
}

// Assigns a fresh value into the same static object, so references to the module stay good. The
// hooks are installed again because the new backend has none yet.
void resetControlModule(std::unique_ptr<CardBackend> backend)
{
    ControlModule& m = controlModule();
    const int instances = m.instances;  // live objects stay counted
    const int guardWanted = m.guardWanted;
    m = ControlModule{};
    m.instances = instances;
    m.guardWanted = guardWanted;
    m.backend = backend ? std::move(backend) : makeCardBackend();
    installHooks(m);
}

QString firmwareText(uint16_t v)
{
    if (v == 0)
        return QStringLiteral("-.--");
    return QString::asprintf("%x.%x%x", unsigned(v >> 8), unsigned((v >> 4) & 0xF), unsigned(v & 0xF));
}

int32_t byteToTime(int32_t byteCount, uint32_t bytesPerBlock)
{
    if (byteCount <= 0 || bytesPerBlock == 0)
        return -1;
    // Rounds up to whole blocks: with 16384-byte blocks, 16385 bytes take 2 blocks of 2048 ms, so
    // 4096 ms.
    const uint32_t blocks = (uint32_t(byteCount) + bytesPerBlock - 1) / bytesPerBlock;
    return int32_t((bytesPerBlock / 8) * blocks);
}

// A change is reported only when two ticks in a row agree. With cardStatus and slBefore both 0, a
// first 101 is kept as the candidate and returns false; a second 101 returns true.
bool pollStep(ControlModule& m, const PollInput& in, const std::function<int32_t()>& deep,
              int32_t& newStatus)
{
    int32_t error = in.probe;
    // With autoRead the deep result replaces the probe before it is compared. An idle poll whose
    // probe matches the card status returns earlier and skips this cost.
    auto deepStep = [&] {
        if (in.autoRead)
            error = deep();
    };
    if (m.siMode == 0) {
        if (error == in.cardStatus)
            return false;
        deepStep();
        if (error == m.slBefore) {
            m.siMode = 0;
            m.slBefore = in.cardStatus;
        } else {
            m.slBefore = error;
            m.siMode = 1;
        }
        return false;
    }
    deepStep();
    if (error == in.cardStatus) {
        // The change went back before it was confirmed.
        m.slBefore = error;
        m.siMode = 0;
        return false;
    }
    if (error == m.slBefore) {
        m.siMode = 0;
        newStatus = error;
        return true;
    }
    m.slBefore = error;  // a new candidate
    return false;
}

} // namespace mk
