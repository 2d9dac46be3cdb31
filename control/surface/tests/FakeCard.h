/*
 * Takes the place of the real reader behind the control, so a test can choose the result codes
 * beforehand and check afterwards which operations arrived and in what order. Card operations go
 * through one helper that logs the call, reports progress and runs the host's pump, and from that
 * pump a test can call back into the control in the middle of an operation. Installing the card
 * resets the shared module, which then owns it, so the reference a test keeps ends with the next
 * reset.
 */
#pragma once
// A scripted card for the surface tests: identify answers from a queue,
// long operations pump a chosen number of times, every call is recorded.
#include "surface/CardBackend.h"
#include "surface/ControlState.h"

#include <QStringList>

#include <deque>
#include <functional>

namespace mk::test {

// Block size, firmware, result texts, driver names and the hooks leave no entry in the call log,
// so tests can compare the log exactly without counting them.
class FakeCard : public CardBackend {
public:
    std::deque<int32_t> identifyAnswers;  // then `identifyDefault`
    int32_t identifyDefault = 0;
    int32_t verifyResult = 0;
    int32_t workResult = 0;
    int32_t settleResult = 0;  // what writing a held message batch gives
    uint32_t blockBytes = 16384;
    uint16_t firmware = 0x0123;
    int pumpsPerOperation = 3;
    // Tests compare these strings literally; changing a wording here breaks them.
    QStringList calls;
    CardHooks hooks;

    void setHooks(CardHooks h) override { hooks = std::move(h); }
    int32_t identify() override
    {
        calls << QStringLiteral("identify");
        if (identifyAnswers.empty())
            return identifyDefault;
        // Copied before the pop, which destroys the queue's front element.
        const int32_t r = identifyAnswers.front();
        identifyAnswers.pop_front();
        return r;
    }
    uint32_t bytesPerBlock() const override { return blockBytes; }
    uint16_t firmwareVersion() const override { return firmware; }
    int32_t verifyCard() override { return (calls << QStringLiteral("verify"), verifyResult); }
    int32_t settleMessageBatch() override { return (calls << QStringLiteral("settle"), settleResult); }
    int32_t readCardData(const QString& f) override { return work("readCardData " + f); }
    int32_t writeCardData(const QString& f, const std::array<int16_t, 12>& flags, bool check) override
    {
        QString text = "writeCardData " + f;
        // The flags follow the file name without separators: 0, 1, 2 after /tmp/w.dat gives
        // /tmp/w.dat012.
        for (int16_t v : flags)
            text += QString::number(v);
        return work(text + (check ? " check" : ""));
    }
    int32_t format() override { return work(QStringLiteral("format")); }
    int32_t readMessage(int ch, const QString& f) override { return work(QStringLiteral("read %1 %2").arg(ch).arg(f)); }
    int32_t writeMessage(int ch, const QString& f) override { return work(QStringLiteral("write %1 %2").arg(ch).arg(f)); }
    int32_t readMessageBytes(int ch, pld::MessageBytes&) override { return work(QStringLiteral("read %1 <memory>").arg(ch)); }
    int32_t writeMessageBytes(int ch, std::span<const uint8_t> wav) override
    {
        return work(QStringLiteral("write %1 <%2 bytes>").arg(ch).arg(wav.size()));
    }
    int32_t repair(int32_t code) override { return work(QStringLiteral("repair %1").arg(code)); }
    int32_t saveTotalData(const QString& f, const QString& d) override { return work("total " + f + " " + d); }
    int32_t remainMs() override { return (calls << QStringLiteral("remain"), 1234); }
    int32_t messageTimeMs(int ch) override { return (calls << QStringLiteral("time %1").arg(ch), 500); }
    QString resultText(int32_t code) const override { return QStringLiteral("text %1").arg(code); }
    QString driverName() const override { return QStringLiteral("fake"); }
    QString driverVersion() const override { return QStringLiteral("9.9"); }

private:
    // With 3 pumps the progress goes 0/3, 1/3, 2/3, 3/3, with a pump after each but the first.
    // Progress comes before the pump so that a timer tick inside it sees the new figure. A failing
    // workResult changes only the return value; the pumps still run.
    int32_t work(const QString& what)
    {
        calls << what;
        // Like the core: progress between blocks, the host's events pumped.
        if (hooks.progress)
            hooks.progress(0, pumpsPerOperation);
        for (int i = 0; i < pumpsPerOperation; ++i) {
            if (hooks.progress)
                hooks.progress(i + 1, pumpsPerOperation);
            if (hooks.pump)
                hooks.pump();
        }
        return workResult;
    }
};

// Puts a fresh FakeCard into a freshly reset module; the module owns it.
inline FakeCard& installFakeCard()
{
    auto card = std::make_unique<FakeCard>();
    // Taken before the move, which hands over the pointer but leaves the object where it is.
    FakeCard& ref = *card;
    resetControlModule(std::move(card));
    return ref;
}

} // namespace mk::test
