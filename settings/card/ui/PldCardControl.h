#pragma once
// The hosted card control behind the card screen's seam. An end signal that
// comes during a command to the card waits until the command is done, so the
// program never ends with a card left half written; one that comes during a
// batch of message writes waits for the message under way, and the batch is
// written to the card before the program ends.
#include "card/CardControl.h"
#include "surface/loader/PldControl.h"
#include "common/TerminationSignals.h"

#include <optional>

namespace mk::card {

class PldCardControl : public CardControl {
public:
    explicit PldCardControl(PldControl& control) : c_(control) {}

    bool Enabled() const override { return c_.Enabled(); }
    void setEnabled(bool on) override { c_.setEnabled(on); }
    bool CheckCard() const override { return c_.CheckCard(); }
    void setCheckCard(bool on) override { c_.setCheckCard(on); }
    std::int32_t ActionMode() const override { return c_.ActionMode(); }
    std::int32_t GetCardError() override { return c_.GetCardError(); }
    std::int32_t ReadCardData(const QString& file) override
    {
        const TerminationHold hold;
        return c_.ReadCardData(file);
    }
    std::int32_t WriteCardData(const QString& file, const CardBlockFlags& flags, bool check) override
    {
        const TerminationHold hold;
        return c_.WriteCardData(file, flags.data(), check);
    }
    std::int32_t EraseMessage(int ch) override
    {
        return batchStep([&] { return c_.EraseMessage(short(ch)); });
    }
    std::int32_t WriteMessage(int ch, const QString& file) override
    {
        return batchStep([&] { return c_.WriteMessage(short(ch), file); });
    }
    std::int32_t ReadMessage(int ch, const QString& file) override
    {
        const TerminationHold hold;
        return c_.ReadMessage(short(ch), file);
    }
    std::int32_t readMessageBytes(int ch, pld::MessageBytes& wav) override
    {
        const TerminationHold hold;
        return c_.readMessageBytes(short(ch), wav);
    }
    std::int32_t writeMessageBytes(int ch, std::span<const std::uint8_t> wav) override
    {
        return batchStep([&] { return c_.writeMessageBytes(short(ch), wav); });
    }
    void setStagedFiles(bool on) override { c_.setStagedFiles(on); }
    void beginMessageBatch() override
    {
        batchHold_.emplace();
        c_.beginMessageBatch();
    }
    std::int32_t endMessageBatch() override
    {
        std::int32_t r;
        {
            const TerminationHold hold;
            r = c_.endMessageBatch();
        }
        batchHold_.reset();
        return r;
    }
    std::int32_t Format() override
    {
        const TerminationHold hold;
        return c_.Format();
    }
    std::int32_t Repair(std::int32_t code) override
    {
        const TerminationHold hold;
        return c_.Repair(code);
    }
    std::int32_t SaveTotalData(const QString& file, const QString& date) override
    {
        const TerminationHold hold;
        return c_.SaveTotalData(file, date);
    }
    std::int32_t StopMessage() override { return c_.StopMessage(); }
    QString ErrorMessage(std::int32_t code) const override { return c_.ErrorMessage(code); }

private:
    // A write that may belong to a batch: an end asked for before or during
    // it settles the batch around it.
    template <class Command>
    std::int32_t batchStep(Command command)
    {
        settleIfEnding();
        std::int32_t r;
        {
            const TerminationHold hold;
            r = command();
        }
        settleIfEnding();
        return r;
    }

    // An end asked for during a batch: the batch goes to the card, then
    // the end goes on.
    void settleIfEnding()
    {
        if (!batchHold_ || !terminationPending())
            return;
        {
            const TerminationHold hold;
            c_.endMessageBatch();
        }
        batchHold_.reset();
    }

    PldControl& c_;
    // Held from the batch's beginning to its end.
    std::optional<TerminationHold> batchHold_;
};

} // namespace mk::card
