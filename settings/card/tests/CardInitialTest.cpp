// CardInitial.dat, as the build makes it, written to a freshly formatted
// card through the control and read back: the factory values of Master.dat.
#include "card/tests/CardFixture.h"

#include "core/CardImage.h"
#include "core/EmulatedPld740.h"
#include "core/PldCore.h"

namespace {

using namespace mk::card;

struct CardInitial : mk::test::CardFixture {
    // What the card carries of a settings set (message texts excepted).
    static QStringList carried()
    {
        QStringList out;
        for (const char* q : {"SELECT fldSetNo, fldValue FROM tblSetting ORDER BY fldSetNo",
                              "SELECT * FROM tblTelephone ORDER BY fldTelNo",
                              "SELECT * FROM tblGroup ORDER BY fldGroupNo",
                              "SELECT * FROM tblGroupStep ORDER BY fldGroupNo, fldSelectNo",
                              // the card marks a channel used only when the settings need it
                              "SELECT fldCh, fldUse AND fldNecessary FROM tblMessage ORDER BY fldCh",
                              "SELECT * FROM tblDayStep ORDER BY fldPatternNo, fldHour, fldMinute"})
            out << rows(QString::fromUtf8(q));
        return out;
    }
};

TEST_F(CardInitial, FormattedCardReadsBackTheFactoryValues)
{
    const QString initial = QStringLiteral(MK_BUILD_SHARE_DIR "/CardInitial.dat");
    ASSERT_TRUE(QFile::exists(initial));
    const std::string image = path(QStringLiteral("card.img")).toStdString();
    ASSERT_TRUE(pld::CardImage::create(image, 0x73, 0xFF, {}, 0x0100));
    pld::EmulatedPld740 reader(image);
    pld::ModuleState state;
    pld::PldCore core(reader, state);
    ASSERT_EQ(core.pldFormat(), 0);

    // The factory write of the card actions: data version, registered data,
    // line settings and options, with the version check.
    pld::CardBlockFlags flags{};
    flags[pld::cbfDataVersion] = flags[pld::cbfRegist] = flags[pld::cbfLine] = flags[pld::cbfOption] = 1;
    ASSERT_EQ(core.pldWriteCardData(initial.toStdString(), flags, true), 0);
    const QString readCard = path(QStringLiteral("ReadCard.dat"));
    ASSERT_EQ(core.pldReadCardData(readCard.toStdString()), 0);

    mk::recompute::afterCardRead();
    const QStringList factory = carried();
    ASSERT_EQ(pfnlLoadCardData(readCard, true, true, true, true, hooks), kCardDone);
    const QStringList after = carried();
    ASSERT_EQ(after.size(), factory.size());
    for (qsizetype i = 0; i < after.size(); ++i)
        EXPECT_EQ(after[i].toStdString(), factory[i].toStdString());
}

} // namespace
