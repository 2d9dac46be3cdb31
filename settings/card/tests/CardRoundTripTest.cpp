// Writer and reader together: an image read into a fresh working database
// and written again with the same clock gives the same bytes.
//
// Losses by design (the card does not carry them, so the second image cannot
// differ by them): message texts and file assignments, day-step and
// specific-day comments, the names of the installation test's destinations,
// steps without a destination (time-out to disconnect), specific days before
// the current year. Two show in the image: the steps of a selection group
// without guidance are written but not read back, and the line-settings
// write carries the registered settings without their time, so the reader
// leaves them.
#include "card/tests/CardFixture.h"

namespace {

using namespace mk::card;

struct RoundTrip : mk::test::CardFixture,
                   ::testing::WithParamInterface<std::array<bool, 4>> {};

TEST_P(RoundTrip, SecondImageEqualsTheFirst)
{
    const auto [fLine, fRegist, fSchedule, fOperation] = GetParam();
    fillFixtureSet();
    QByteArray first = write(fLine, fRegist, fSchedule, fOperation);
    freshDatabase();
    ASSERT_EQ(read(first), kCardDone);
    const QByteArray second = write(fLine, fRegist, fSchedule, fOperation);

    if (fRegist) {
        // Selection group 2 has no guidance: its dial-9 step does not come back.
        const int dial9 = int(pld::kFileOffD0) + d0::select(2, 8);
        EXPECT_EQ(first.mid(dial9, 4), QByteArray("\x00\x04\x3F\x49", 4));
        first.replace(dial9, 4, QByteArray(4, '\0'));
        // ... nor do its channels and its destination count as used.
        first[int(pld::kFileOffCC) + cc::messageUse(63)] = 0;
        first[int(pld::kFileOffCC) + cc::messageUse(73)] = 0;
        first[int(pld::kFileOffEE) + ee::telUse(4)] = 0;
    }
    if (!fRegist) {
        // This write carries the registered settings in CC and DC without
        // their time, so the reader leaves them at the factory values.
        sql::Statement st = gdbData.prepare(QStringLiteral(
            "SELECT fldAddress, fldByte FROM tblSetting WHERE fldSetType IN (2, 3, 4) AND fldAddress > 0"));
        while (st.step())
            for (int i = 0; i < std::max(1, st.columnInt(1)); ++i)
                for (const auto area : {pld::kFileOffCC, pld::kFileOffDC}) {
                    const int at = int(area) + st.columnInt(0) + i;
                    first[at] = second[at];
                }
    }
    ASSERT_EQ(first.size(), second.size());
    for (int i = 0; i < first.size(); ++i)
        ASSERT_EQ(std::uint8_t(first[i]), std::uint8_t(second[i])) << "first difference at file offset " << i;
}

// The two writes the card actions make: the registered data, and the line
// settings with the installation test.
INSTANTIATE_TEST_SUITE_P(CardActions, RoundTrip,
                         ::testing::Values(std::array<bool, 4>{true, true, true, false},
                                           std::array<bool, 4>{true, false, false, true}));

} // namespace
