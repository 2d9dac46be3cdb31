/*
 * Runs a real CardEngine against a fake control and a fake screen, so that a test can compare what
 * the engine asked of each. A test first shapes the card's state: the tblCard rows say what the
 * card seems to hold, and cardHeader writes the header file with its recorded channels. It then
 * calls engine.execute and looks at control.calls, host.events and the boxes in ui.shown. The
 * tables, the files and the clock are shared by the whole test, so a test with several cases
 * resets what it needs between them.
 */
#pragma once
// The card actions without widgets: a scripted control and screen over the
// card fixture's data folder, and the helpers the engine's tests share.
#include "store/FileHelpers.h"
#include "card/CardEngine.h"
#include "card/tests/CardFixture.h"
#include "card/CardInfo.h"
#include "card/tests/FakeCardControl.h"
#include "core/MessageFile.h"
#include "store/MsgBox.h"

#include "core/ByteOrder.h"
#include "core/CardLayout.h"

#include <QDir>

#include <deque>
#include <vector>

namespace mk::test {

class CardEngineTest : public CardFixture {
protected:
    FakeCardControl control;
    FakeScreenHost host;
    // Built from the two fakes, so it must stay declared after them: members are made in this
    // order and destroyed in reverse.
    card::CardEngine engine{control, host};

    void SetUp() override
    {
        CardFixture::SetUp();
        mk::Clock::setFixed(clock);
        card::copyCardTable();
        gsbSetMessageUse();
    }
    void TearDown() override
    {
        // The fixed clock is static state and would otherwise stay fixed for the tests that
        // follow.
        mk::Clock::setSystem();
        CardFixture::TearDown();
    }

    static void clearPlanRows() { gdbData.exec(QStringLiteral("UPDATE tblCard SET fldWriteData = ''")); }
    static void setPlan(int ch, const QString& plan)
    {
        // The rows of the channels start after 100: channel 11 is row 111.
        gdbData.exec(QStringLiteral("UPDATE tblCard SET fldWriteData = ?1 WHERE fldNo = ?2"), plan, 100 + ch);
    }
    static QString cardInfoPlan(int ch)
    {
        return gdbData.scalarText(QStringLiteral("SELECT fldWriteData FROM tblCard WHERE fldNo = ?1"), 100 + ch);
    }
    // A card without data, as the information shows it.
    static void clearInfo()
    {
        gdbData.exec(QStringLiteral("UPDATE tblCard SET fldData = '----/--/-- --:--' WHERE fldType <> 4"));
        // Set last, so that the dashes of the update above cannot replace the text.
        setInfo(14, QStringLiteral("データなし"));
    }
    static void setInfo(int row, const QString& text)
    {
        gdbData.exec(QStringLiteral("UPDATE tblCard SET fldData = ?1 WHERE fldNo = ?2"), text, row);
    }
    // ReadCard.dat as the last refresh left it: a card of 1024 blocks of 16 KiB
    // with `held` channels recorded (one block each).
    void cardHeader(std::initializer_list<int> held, int chip1 = 1024, std::uint32_t perBlock = 16384)
    {
        // Zero-filled, so a channel that is not in `held` has no blocks and counts as not
        // recorded.
        QByteArray f(int(pld::kCardDataFileSize), '\0');
        auto* h = reinterpret_cast<std::uint8_t*>(f.data());
        memcpy(h, pld::kCardId, 8);
        pld::writeU16le(h + pld::kOffChip1Blocks, std::uint16_t(chip1));
        pld::writeU32le(h + pld::kOffBlockBytes, perBlock);
        h[pld::kOffPcVer] = 1;
        for (int ch : held) {
            pld::setHdrChannelBlocks(h, ch, 1);
            pld::setHdrChannelLength(h, ch, 500);
        }
        mk::test::writeBytes(path(QStringLiteral("ReadCard.dat")), f);
    }
    QString wav(const QString& name, std::uint32_t samples)
    {
        // One byte per sample, which lets a test choose the size to the byte: 16385 samples are
        // one more than a 16 KiB block holds.
        std::vector<std::uint8_t> voice(samples, 0x55);
        const auto bytes = pld::makeMessageWav(voice.data(), samples);
        mk::test::writeBytes(path(name), QByteArray(reinterpret_cast<const char*>(bytes.data()), int(bytes.size())));
        return path(name);
    }
    QStringList boxTexts() const
    {
        QStringList t;
        for (const auto& b : ui.shown)
            t << b.text;
        return t;
    }
};

inline const QString kDate = QStringLiteral("2024/05/01 10:00");

} // namespace mk::test
