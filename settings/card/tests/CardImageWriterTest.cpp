// The card image writer: the blank file, a golden image of a full settings
// set, the placement rules at their edges, and the data it refuses.
#include "card/tests/CardFixture.h"
#include "common/testing/FailingSync.h"

#include "store/ShiftJis.h"

#include <QDir>
#include <QTextStream>

namespace {

using namespace mk::card;
using mk::test::readBytes;
using mk::test::writeBytes;

// DC and DD hold the installation test's settings and its destinations and groups; the other
// blocks hold the line and registered data.
constexpr int CC = int(pld::kFileOffCC), D0 = int(pld::kFileOffD0), D1 = int(pld::kFileOffD1),
              EE = int(pld::kFileOffEE), DC = int(pld::kFileOffDC), DD = int(pld::kFileOffDD);

// Plain char may be signed, in which case 0xFF would compare as -1. Going through an unsigned byte
// avoids that.
std::uint8_t at(const QByteArray& f, int i) { return std::uint8_t(f[i]); }
QByteArray bytes(std::initializer_list<int> v)
{
    QByteArray out;
    for (int b : v)
        out.append(char(b));
    return out;
}
// Both ends are included, so a 12-byte record starting at n is checked from n to n + 11.
bool allBytes(const QByteArray& f, int from, int to, std::uint8_t value)
{
    for (int i = from; i <= to; ++i)
        if (at(f, i) != value)
            return false;
    return true;
}

// Golden files: one line per 32 bytes that are not all 0xFF, "offset: hex".
QString goldenPath(const char* name)
{
    // The folder comes from the environment, so the tests need MK_TEST_SOURCE_DIR set to find
    // their data.
    return QString::fromUtf8(qgetenv("MK_TEST_SOURCE_DIR")) + QStringLiteral("/data/") + QLatin1String(name);
}
QString toGolden(const QByteArray& image)
{
    QString out;
    for (int off = 0; off < image.size(); off += 32) {
        const QByteArray line = image.mid(off, 32);
        // Blank lines are left out to keep the file small, which is possible because fromGolden()
        // starts from 0xFF. A line at offset 64 begins "00040: ".
        if (line == QByteArray(32, char(0xFF)))
            continue;
        out += QStringLiteral("%1: %2\n").arg(off, 5, 16, QChar(u'0')).arg(QString::fromLatin1(line.toHex()));
    }
    return out;
}
QByteArray fromGolden(const QString& text)
{
    // Must use the same fill value that toGolden() leaves out, or the dropped lines would come
    // back wrong.
    QByteArray image(int(kCardDataFileSize), char(0xFF));
    for (const QString& line : text.split(u'\n', Qt::SkipEmptyParts)) {
        const int off = line.section(u':', 0, 0).toInt(nullptr, 16);
        const QByteArray data = QByteArray::fromHex(line.section(u' ', 1).toLatin1());
        image.replace(off, data.size(), data);
    }
    return image;
}
// Compares with the golden file; MK_WRITE_GOLDEN=1 writes it instead.
void expectGolden(const QByteArray& image, const char* name)
{
    const QString file = goldenPath(name);
    // In this mode nothing is compared: the current output becomes the reference, so the new file
    // has to be checked by hand.
    if (qEnvironmentVariableIsSet("MK_WRITE_GOLDEN")) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(toGolden(image).toLatin1());
        return;
    }
    const QByteArray text = readBytes(file);
    // readBytes() returns nothing for a missing file. Without this check a lost file would be
    // compared as a blank image.
    ASSERT_FALSE(text.isEmpty()) << "missing " << file.toStdString();
    const QByteArray golden = fromGolden(QString::fromLatin1(text));
    // Equal sizes are needed before the loop, which indexes both arrays by the same counter.
    ASSERT_EQ(image.size(), golden.size());
    for (int i = 0; i < image.size(); ++i)
        ASSERT_EQ(at(image, i), at(golden, i)) << "first difference at file offset " << i;
}

using Writer = mk::test::CardFixture;

TEST_F(Writer, EveryFlagOffGivesTheBlankFile)
{
    const QString file = path(QStringLiteral("WriteCard.dat"));
    ASSERT_EQ(pfnlMakeCardData(file, false, false, false, false, hooks), 0);
    // With no section chosen only the card id and the three version bytes differ from the 0xFF
    // fill.
    QByteArray expected(int(kCardDataFileSize), char(0xFF));
    expected.replace(0, 8, "ENL-5861");
    expected.replace(4691, 3, bytes({1, 0, 0}));
    EXPECT_EQ(readBytes(file), expected);
}

// The disk refusing to sync the new file fails the write: the file it was to
// replace stays and nothing is left beside it.
TEST_F(Writer, AFileTheDiskRefusesToSyncIsNotWritten)
{
    // A folder of its own, so that the listing below can show a leftover temporary file without
    // the databases getting in the way.
    const QString folder = path(QStringLiteral("out/"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString file = folder + QStringLiteral("WriteCard.dat");
    mk::test::writeBytes(file, "old");
    QString error;
    {
        // Syncs fail with EIO only while this object lives. The canonical path is used because the
        // temporary folder may be reached through a symbolic link.
        const mk::test::FailingSyncs failing(QFile::encodeName(QDir(folder).canonicalPath()).constData(), EIO);
        EXPECT_EQ(pfnlMakeCardData(file, false, false, false, false, hooks, &error), kCardFileWrite);
        // Proves that the writer did ask for a sync; otherwise the failure could have come from
        // something else.
        EXPECT_GT(mk::test::refusedSyncs(), 0);
    }
    EXPECT_EQ(readBytes(file), QByteArray("old"));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"WriteCard.dat"});
    EXPECT_FALSE(error.isEmpty());
    // The same call succeeds once syncing works again, so the failed attempt left nothing that
    // blocks the next one.
    ASSERT_EQ(pfnlMakeCardData(file, false, false, false, false, hooks), 0);
    EXPECT_EQ(readBytes(file).size(), int(kCardDataFileSize));
}

TEST_F(Writer, GoldenImagesOfTheFixtureSet)
{
    fillFixtureSet();
    // Two images are needed: once the installation test is included, the mode flags in block CC
    // are written as 0.
    const QByteArray regist = write(true, true, true, false);
    const QByteArray test = write(true, false, false, true);

    // A few fields checked by hand against the format before the golden
    // bytes were taken.
    EXPECT_EQ(regist.mid(CC + 0, 6), bytes({0x25, 0x03, 0x14, 0x09, 0x26, 0x53}));
    EXPECT_EQ(regist.mid(CC + 149, 2), bytes({0xC2, 0x01}));           // 43: 45000 / 100 = 450
    EXPECT_EQ(at(regist, CC + 191), 1);                                  // 3: outside line
    EXPECT_EQ(regist.mid(CC + 252, 4), bytes({1, 1, 1, 1}));
    EXPECT_EQ(at(regist, CC + 15 + 11), 1);                              // channel 11 used
    // Two digits per byte, with 0 stored as A and # as C, so 0123# becomes A1 23 CF. The unused
    // half and the rest of the ten bytes are F; then come kind and gain.
    EXPECT_EQ(regist.mid(D0 + 1440, 12), bytes({0xA1, 0x23, 0xCF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 1, 0}));
    EXPECT_EQ(regist.mid(D0 + 2112, 8), bytes({11, 1, 61, 71, 0, 0, 0, 0}));
    // Group 2 is 88 bytes after group 1, and dial 9 is the ninth record of 8 bytes. The leading 0
    // is its missing guidance.
    EXPECT_EQ(regist.mid(D0 + 2112 + 88 + 8 * 8, 4), bytes({0, 4, 63, 73}));  // group 2, dial 9
    EXPECT_EQ(regist.mid(D0 + 2956, 3), bytes({2, 65, 75}));              // group 123, dial 4
    EXPECT_EQ(regist.mid(D0 + 4837, 3), bytes({1, 64, 74}));
    // the tree's step mode follows its shape (34: three levels)
    EXPECT_EQ(regist.mid(D0 + 48, 9), bytes({0, 0, 0, 0x11, 0x06, 0x30, 34, 0x12, 0x00}));
    EXPECT_EQ(at(regist, D1 + 1830), 0x25);
    EXPECT_EQ(regist.mid(EE + 256, 4), mk::toCp932(QStringLiteral("受付")));
    EXPECT_EQ(at(regist, EE + 2304), 8);
    EXPECT_EQ(regist.mid(EE + 2306, 2), bytes({0, 36}));                  // the rule row sorts first
    EXPECT_EQ(regist.mid(EE + 2328, 2), bytes({1, 1}));
    EXPECT_EQ(test.mid(DC + 252, 4), bytes({1, 0, 0, 0}));
    EXPECT_EQ(test.mid(DD + 2112, 4), bytes({93, 1, 0, 0}));

    // An ASSERT inside expectGolden() ends only that function, so the second image is compared
    // even when the first one differs.
    expectGolden(regist, "golden-regist.hex");
    expectGolden(test, "golden-test.hex");
}

TEST_F(Writer, PlacementAndEncodingEdges)
{
    // 30000 / 100 = 300 = 0x012C, more than one byte holds, so it is written as 2C 01.
    setSetting(43, 30000);  // /100 in two bytes
    setSetting(23, 1);
    // Inverted on the card: 0 here gives 1 at CC + 144. Setting 23 has its own code, where 1 is
    // stored as 3.
    setSetting(38, 0);
    setSetting(132, 0);
    setSetting(203, 1);
    setTel(1, QStringLiteral("0123#"), 1);
    setTel(105, QStringLiteral("0120"), 71);  // transfer-only off: not written
    addDayStep(1, 0, 0, 17);
    addDayStep(2, 6, 30, 17);
    setSetting(206, 0);
    gsbGetSettingData();
    const QByteArray f = write(false, true, true, false);
    const QByteArray line = write(true, false, false, false);

    EXPECT_EQ(line.mid(CC + 149, 2), bytes({0x2C, 0x01}));
    EXPECT_EQ(at(line, CC + 129), 3);
    EXPECT_EQ(at(line, CC + 144), 1);
    EXPECT_EQ(at(f, CC + 217), 1);   // 132 inverted
    EXPECT_EQ(f.mid(D0 + 1440, 10), bytes({0xA1, 0x23, 0xCF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
    // The pool's 50 destinations are followed by 101 onwards, so 105 is record 54 counted from 0:
    // 1440 + 54 x 12 = 2088. Its name is at 256 + 54 x 20 = 1336.
    EXPECT_TRUE(allBytes(f, D0 + 2088, D0 + 2099, 0x00));   // destination 105
    EXPECT_TRUE(allBytes(f, EE + 1336, EE + 1355, 0x00));
    EXPECT_EQ(at(f, EE + 1414), 0);

    // Schedule not in use: no calendar, no comments or holidays, day patterns
    // blank although D0 and EE were written.
    EXPECT_TRUE(allBytes(f, D1, D1 + 2047, 0xFF));
    EXPECT_TRUE(allBytes(f, EE + 1536, EE + 2855, 0x00));
    EXPECT_TRUE(allBytes(f, D0, D0 + 1439, 0xFF));

    // Line settings only: no registration time, no message use.
    EXPECT_TRUE(allBytes(line, CC + 0, CC + 5, 0x00));
    EXPECT_TRUE(allBytes(line, CC + 16, CC + 111, 0x00));
    // Line data has its own time field behind the registration time, so each kind of write stamps
    // only its own six bytes.
    EXPECT_EQ(line.mid(CC + 6, 6), bytes({0x25, 0x03, 0x14, 0x09, 0x26, 0x53}));
    EXPECT_TRUE(allBytes(line, CC + 272, CC + 276, 0xFF));
    EXPECT_TRUE(allBytes(line, CC + 980, CC + 1023, 0xFF));

    // With the schedule in use the patterns go to the card.
    setSetting(206, 1);
    gsbGetSettingData();
    const QByteArray s = write(false, true, true, false);
    // Pattern 1 has a step at 0:00 itself, so no midnight entry is added. Pattern 2 starts at 6:30
    // and gets one.
    EXPECT_EQ(s.mid(D0, 6), bytes({17, 0, 0, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(s.mid(D0 + 48, 6), bytes({0, 0, 0, 17, 0x06, 0x30}));
    EXPECT_TRUE(allBytes(s, D0 + 96, D0 + 143, 0xFF));   // pattern 3: no change points
}

TEST_F(Writer, CalendarLengthFollowsTheFirstYear)
{
    setSetting(206, 1);
    gsbGetSettingData();
    struct Case {
        int year, days;
        std::uint8_t bcd;
    };
    // One byte per day for five years. 2024 to 2028 has two leap days, 5 x 365 + 2 = 1827; 2025 to
    // 2029 has only that of 2028, giving 1826.
    for (const Case c : {Case{2024, 1827, 0x24}, Case{2025, 1826, 0x25}}) {
        clock = QDateTime(QDate(c.year, 6, 1), QTime(12, 0));
        const QByteArray f = write(false, true, true, false);
        EXPECT_EQ(at(f, D1 + 1830), c.bcd) << c.year;
        // The last day must be filled and the byte after it blank, so an error of one day fails in
        // either direction.
        EXPECT_NE(at(f, D1 + c.days - 1), 0xFF) << c.year;
        EXPECT_TRUE(allBytes(f, D1 + c.days, D1 + 1829, 0xFF)) << c.year;
        EXPECT_TRUE(allBytes(f, D1 + 1831, D1 + 2047, 0xFF)) << c.year;
    }
}

TEST_F(Writer, InstallationTestImages)
{
    setSetting(202, 1);
    setSetting(203, 1);
    setTel(201, QStringLiteral("300"), 1);
    setTel(202, QStringLiteral("301"), 1);
    addStep(50, QStringLiteral("1"), 201);
    // Uses channels 93 and 94, which the channel-use bytes checked below must show.
    addStep(50, QStringLiteral("2"), 202, 93, 94);
    gsbGetSettingData();
    const QByteArray f = write(true, false, false, true);
    // The mode flags of block CC are 0 in an image that includes the installation test; the test's
    // own flags are in DC.
    EXPECT_EQ(f.mid(CC + 252, 4), bytes({0, 0, 0, 0}));
    EXPECT_EQ(f.mid(DC + 252, 4), bytes({1, 0, 0, 0}));
    // Channel use is one byte per channel from offset 15: 15 + 93 = 108 and 15 + 94 = 109.
    EXPECT_EQ(at(f, DC + 108), 1);
    EXPECT_EQ(at(f, DC + 109), 1);
    EXPECT_EQ(at(f, DC + 260), 17);
    EXPECT_EQ(at(f, DC + 262), 17);
    // Destinations are renumbered for this block, so 202 is written as 2.
    EXPECT_EQ(f.mid(DD + 2112 + 8, 4), bytes({93, 2, 93, 94}));  // group 50's guidance is 93
    // Destination 202 is the second record, 1440 + 12. Its number 301 is packed as 3A 1F, again
    // with A for 0.
    EXPECT_EQ(f.mid(DD + 1452, 3), bytes({0x3A, 0x1F, 0xFF}));
    EXPECT_TRUE(allBytes(f, DD, DD + 1439, 0x00));
    EXPECT_TRUE(allBytes(f, D0, D0 + 5119, 0xFF));   // D0 itself is not written

    // An answer line without service and no transfer line: nothing to call.
    setSetting(1, 3);
    setSetting(2, 3);
    setSetting(3, 0);
    gsbGetSettingData();
    const QByteArray blank = write(true, false, false, true);
    // The destination record is blanked, with kind 255, although row 201 still has its number in
    // the table.
    EXPECT_EQ(blank.mid(DD + 1440, 12), bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 255, 0}));
    // Dial 2 keeps the guidance 93 but loses its destination and both channels.
    EXPECT_EQ(blank.mid(DD + 2112 + 8, 4), bytes({93, 0, 0, 0}));
}

// Both kinds of write in one call: the installation test keeps to DC and DD.
TEST_F(Writer, RegisteredDataAndInstallationTestTogether)
{
    fillFixtureSet();
    const QByteArray regist = write(true, true, true, false);
    const QByteArray test = write(true, false, false, true);
    const QByteArray both = write(true, true, true, true);
    // Comparing with the two separate images shows that neither kind of write spills into the
    // other's block.
    EXPECT_EQ(both.mid(D0, int(pld::kSizeD0)), regist.mid(D0, int(pld::kSizeD0)));
    EXPECT_EQ(both.mid(DD, int(pld::kSizeDD)), test.mid(DD, int(pld::kSizeDD)));
    // The installation test decides these flags: with it included they are 0, where the registered
    // image alone has 1, 1, 1, 1.
    EXPECT_EQ(both.mid(CC + 252, 4), bytes({0, 0, 0, 0}));
}

TEST_F(Writer, ProgressFollowsTheBlocks)
{
    fillFixtureSet();
    write(true, true, true, false);
    // line 1, destinations 1, groups 1, tree 1, message use 2, 5 years, 6.
    EXPECT_EQ(steps, 1 + 1 + 1 + 1 + 2 + 5 + 6);
    // Only a lower bound: the exact number of these calls is not part of the contract, unlike the
    // sum of the steps.
    EXPECT_GT(stepCalls, 10);
}

// Data the card cannot carry is refused before anything is written: the
// file already at the path stays as it was.
TEST_F(Writer, RefusesDataTheCardCannotCarry)
{
    struct Case {
        const char* what;
        std::function<void()> make;
    };
    const std::vector<Case> cases = {
        {"more than 25 holidays",
         [] {
             // Nine rows on top of the holidays the catalogue already has take the list over 25.
             for (int d = 1; d <= 9; ++d)
                 gdbData.exec(QStringLiteral("INSERT INTO tblSyukujitu (fldMonth, fldDay, fldName, fldComment, "
                                             "fldSyukujitu, fldMonday) VALUES (12, ?1, 'x', '', 8, 8)"),
                              d);
         }},
        {"a character outside 0-9*#P", [] { setTel(7, QStringLiteral("03-1234"), 1); }},
        {"a value beyond its byte", [] { setSetting(7, 300); }},
        {"a negative value", [] { setSetting(101, -1); }},
        {"a pattern over its entries",
         [] {
             // The sixteen steps begin at 1:00, so the added midnight entry makes 17, one more
             // than the 48 bytes of a pattern hold at 3 bytes each.
             for (int h = 1; h <= 16; ++h)
                 addDayStep(4, h, 0, 17);
         }},
        {"a group-50 step to a pool destination", [] { addStep(50, QStringLiteral("1"), 5); }},
        {"a time-out row in the tree's last level", [] { addStep(111, QStringLiteral("時間切れ"), 1); }},
        {"an unknown selection", [] { addStep(1, QStringLiteral("10"), 1); }},
        {"a channel above 96", [] { setGroup(3, 97); }},
        {"a change point at 24:00", [] { addDayStep(5, 24, 0, 17); }},
    };
    const QString file = path(QStringLiteral("WriteCard.dat"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        freshDatabase();
        // Everything else is valid and every block is in use, so a refusal can only come from the
        // one change that follows.
        fillFixtureSet();
        c.make();
        // Known content at the target path, to show below that the refused write did not touch it.
        writeBytes(file, "previous");
        QString error;
        EXPECT_EQ(pfnlMakeCardData(file, true, true, true, true, hooks, &error), kCardDataInvalid);
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(readBytes(file), QByteArray("previous"));
    }
}

TEST_F(Writer, GroupFiftyStepWithoutDestinationWritesZero)
{
    // Dial 3 of the test group, so the record is the third one, at + 16. Destination 0 is allowed
    // and goes to the card as 0, with the call channel kept.
    addStep(50, QStringLiteral("3"), 0, 93, 0);
    gsbGetSettingData();
    const QByteArray f = write(true, false, false, true);
    EXPECT_EQ(f.mid(DD + 2112 + 16, 4), bytes({93, 0, 93, 0}));
}

TEST_F(Writer, CatalogueOutsideItsRangeIsRefused)
{
    // Moves the address of setting 7 to 191, the place where setting 3 is written, away from its
    // own 115.
    gdbData.exec(QStringLiteral("UPDATE tblSetting SET fldAddress = 191 WHERE fldSetNo = 7"));
    QString error;
    EXPECT_EQ(pfnlMakeCardData(path(QStringLiteral("W.dat")), true, false, false, false, hooks, &error),
              kCardDataInvalid);
    EXPECT_TRUE(error.contains(QStringLiteral("設定7"))) << error.toStdString();
    // No file was there before the call, and the refusal must not create one.
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("W.dat"))));
}

} // namespace
