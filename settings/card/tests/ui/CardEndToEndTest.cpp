// The card actions on the control with the emulated reader: format, write
// the registered data with messages, read them back into a new set.
#include "CardEngine.h"
#include "CardFixture.h"
#include "FakeCardControl.h"
#include "PldCardControl.h"
#include "TestApp.h"

#include "CardImage.h"
#include "ControlState.h"
#include "MessageFile.h"

using namespace mk::card;

namespace {

class CardEndToEnd : public mk::test::CardFixture {
protected:
    static void SetUpTestSuite() { mk::test::ensureApp(); }
    void SetUp() override
    {
        CardFixture::SetUp();
        image = path(QStringLiteral("card.img"));
        ASSERT_TRUE(pld::CardImage::create(image.toStdString(), 0x73, 0xFF, {}, 0x0123));
        qputenv("PLD740_CARD_IMAGE", QFile::encodeName(image));
        mk::resetControlModule();
        mk::Clock::setFixed(clock);
        control = std::make_unique<mk::Pld_MkEnl>();
        control->setAutoRead(false);
        card = std::make_unique<PldCardControl>(*control);
        engine = std::make_unique<CardEngine>(*card, host);
        copyCardTable();
    }
    void TearDown() override
    {
        engine.reset();
        card.reset();
        control.reset();
        qunsetenv("PLD740_CARD_IMAGE");
        mk::resetControlModule();
        mk::Clock::setSystem();
        CardFixture::TearDown();
    }
    QString wav(int ch, std::uint32_t samples)
    {
        std::vector<std::uint8_t> voice(samples);
        for (std::uint32_t i = 0; i < samples; ++i)
            voice[i] = std::uint8_t(i * 13 + ch);
        const auto bytes = pld::makeMessageWav(voice.data(), samples);
        const QString file = path(QStringLiteral("voice%1.wav").arg(ch));
        mk::test::writeBytes(file, QByteArray(reinterpret_cast<const char*>(bytes.data()), int(bytes.size())));
        return file;
    }
    // The settings a card carries, as comparable rows.
    static QStringList carried()
    {
        QStringList out;
        // The registered data without the installation test (the write of
        // action 2 clears it) and without the derived status rows.
        out << rows(QStringLiteral("SELECT 'set', fldSetNo, fldValue FROM tblSetting WHERE fldSetType NOT IN (5, 7) "
                                   "ORDER BY fldSetNo"));
        out << rows(QStringLiteral("SELECT 'tel', fldTelNo, fldTelephone, fldTelType, fldTalkGain FROM tblTelephone "
                                   "WHERE fldTelNo < 200 ORDER BY fldTelNo"));
        out << rows(QStringLiteral("SELECT 'name', fldTelNo, fldComment FROM tblTelephone WHERE fldTelNo < 200 "
                                   "ORDER BY fldTelNo"));
        out << rows(QStringLiteral("SELECT 'group', fldGroupNo, fldMessage, fldAnsOnly FROM tblGroup ORDER BY fldGroupNo"));
        out << rows(QStringLiteral("SELECT 'step', fldGroupNo, fldSelectNo, fldTransNo, fldMsgCall, fldMsgArrival FROM "
                                   "tblGroupStep WHERE fldTransNo <> 0 AND fldGroupNo <> 50 ORDER BY fldGroupNo, fldSelectNo"));
        out << rows(QStringLiteral("SELECT 'day', fldPatternNo, fldHour, fldMinute, fldStepMode FROM tblDayStep "
                                   "ORDER BY fldPatternNo, fldHour, fldMinute"));
        out << rows(QStringLiteral("SELECT 'base', fldWeek, fldPattern FROM tblBase ORDER BY fldWeek"));
        out << rows(QStringLiteral("SELECT 'pattern', fldNo, fldComment FROM tblDayPattern ORDER BY fldNo"));
        out << rows(QStringLiteral("SELECT 'year', fldYear, fldMonth, fldDay, fldPattern FROM tblYear "
                                   "WHERE fldYear >= 2025 ORDER BY fldYear, fldMonth, fldDay"));
        out << rows(QStringLiteral("SELECT 'use', fldCh, fldUse FROM tblMessage ORDER BY fldCh"));
        return out;
    }

    QString image;
    std::unique_ptr<mk::Pld_MkEnl> control;
    std::unique_ptr<PldCardControl> card;
    mk::test::FakeScreenHost host;
    std::unique_ptr<CardEngine> engine;
};

} // namespace

TEST_F(CardEndToEnd, FormatWriteWithMessagesAndReadBackIntoANewSet)
{
    // A blank card: the refresh offers the format.
    ui.answers = {mk::vbYes};
    RefreshView v = engine->refreshCard(true);
    ASSERT_EQ(v.code, 0) << v.errorCaption.toStdString();
    ASSERT_EQ(v.state, 0);

    fillFixtureSet();
    const std::uint32_t lengths[] = {16000, 4000, 24008};
    const int channels[] = {11, 20, 81};
    for (int i = 0; i < 3; ++i)
        setMessage(channels[i], QStringLiteral("テキスト"), wav(channels[i], lengths[i]));
    gsbSetMessageUse();
    ui.shown.clear();
    ASSERT_EQ(engine->execute(2), 0) << (ui.shown.empty() ? "" : ui.shown.back().text.toStdString());
    // The set as written: the check before the write brought its derived flags up to date.
    const QStringList source = carried();
    EXPECT_EQ(ui.shown.back().text, QStringLiteral("登録データの書き込みが終了しました。"));

    // The refresh after the write shows the recorded messages.
    v = engine->refreshCard(true);
    ASSERT_EQ(v.code, 0);
    for (int i = 0; i < 3; ++i) {
        const QString data = cardInfoData(100 + channels[i]);
        const int ms = data.left(8).toInt();
        EXPECT_NEAR(ms, int(lengths[i] / 8), 2) << channels[i] << ": " << data.toStdString();
    }
    EXPECT_EQ(cardInfoData(112).left(8), QStringLiteral("00000000")) << "unassigned channels were erased";
    EXPECT_TRUE(cardInfoHasDate(5));

    // Read back into a new set: the open set is replaced.
    freshDatabase();
    copyCardTable();
    engine->refreshCard(true);
    ui.answers = {mk::vbYes};
    ASSERT_EQ(engine->execute(3), 0);
    EXPECT_EQ(host.projectName, QStringLiteral("カードデータ"));
    const QStringList back = carried();
    QStringList lost, gained;
    for (const QString& r : source)
        if (!back.contains(r))
            lost << r;
    for (const QString& r : back)
        if (!source.contains(r))
            gained << r;
    // What the card does not carry: trailing blanks and bytes past 20 of the
    // names, and the dial-9 step of selection group 2 (no guidance), whose
    // messages are then unused.
    EXPECT_EQ(lost, (QStringList{"name|2|本社 代表  ", "name|50|とても長い名前の転送先です", "step|2|9|4|63|73",
                                 "pattern|1|日曜 ", "use|63|1", "use|73|1"}))
        << lost.join(u'\n').toStdString();
    EXPECT_EQ(gained, (QStringList{"name|2|本社 代表", "name|50|とても長い名前の転送", "pattern|1|日曜", "use|63|0",
                                   "use|73|0"}))
        << gained.join(u'\n').toStdString();
}

TEST_F(CardEndToEnd, AFailedReadLeavesTheOpenSetAsItWas)
{
    ui.answers = {mk::vbYes};
    ASSERT_EQ(engine->refreshCard(true).code, 0);
    fillFixtureSet();
    ASSERT_EQ(engine->execute(1), 0);
    ASSERT_EQ(engine->refreshCard(true).code, 0);

    // Another set is open, with unsaved changes; the card is pulled while it is read.
    setSetting(7, 99);
    gfDataChange = true;
    const QStringList before = carried();
    ui.shown.clear();
    ui.answers = {mk::vbYes};
    QFile::rename(image, image + QStringLiteral(".out"));
    const std::int32_t r = engine->execute(3);
    EXPECT_NE(r, 0);
    EXPECT_NE(r, kActionCancelled);
    EXPECT_EQ(carried(), before);
    EXPECT_TRUE(gfDataChange);
    EXPECT_TRUE(host.projectName.isEmpty());
    EXPECT_EQ(ui.shown.back().text.left(16), QStringLiteral("登録データの読み込み中にエラーが発生しました。").left(16));
}
