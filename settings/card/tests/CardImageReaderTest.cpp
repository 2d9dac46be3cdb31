// The card image reader: files it refuses, the decoding of settings with
// its tolerance rule, and the codes from the card it checks and skips.
#include "card/tests/CardFixture.h"

#include "store/ShiftJis.h"

#include <QRegularExpression>

namespace {

using namespace mk::card;
using mk::test::writeBytes;

// Start of each block within the file. The tests add the offset inside the block, so D0 + 48 is
// byte 48 of block D0.
constexpr int CC = int(pld::kFileOffCC), D0 = int(pld::kFileOffD0), D1 = int(pld::kFileOffD1),
              EE = int(pld::kFileOffEE);

// Takes int so that values such as 0xA0 can be listed without a narrowing error; each is then cut
// to one byte.
QByteArray bytes(std::initializer_list<int> v)
{
    QByteArray out;
    for (int b : v)
        out.append(char(b));
    return out;
}
// Works on its own copy, so one good image can serve many cases. It overwrites as many bytes as
// data holds, which keeps the file length as long as the range lies inside the image.
QByteArray poke(QByteArray image, int offset, const QByteArray& data)
{
    image.replace(offset, data.size(), data);
    return image;
}

struct Reader : mk::test::CardFixture {
    static qint64 setting(int no)
    {
        // Asks the table and not the loaded globals, so it shows what the read stored.
        return gdbData.scalarInt(QStringLiteral("SELECT fldValue FROM tblSetting WHERE fldSetNo = ?1"), no);
    }
    static QString telText(int no, const char* column)
    {
        // A column name cannot be bound as a parameter, so it is put into the text, while the
        // number is bound as usual.
        return gdbData.scalarText(
            QStringLiteral("SELECT %1 FROM tblTelephone WHERE fldTelNo = ?1").arg(QLatin1String(column)), no);
    }
    static QStringList dump()
    {
        QStringList out;
        // The table name leads each row, which lets a test filter out one table by a pattern at
        // the start of the string. Ordering by rowid makes two dumps comparable line by line.
        for (const char* t : {"tblSetting", "tblMessage", "tblGroup", "tblGroupStep", "tblTelephone", "tblDayPattern",
                              "tblDayStep", "tblBase", "tblSyukujitu", "tblYear"})
            out << rows(QStringLiteral("SELECT '%1', * FROM %1 ORDER BY rowid").arg(QLatin1String(t)));
        return out;
    }
};

TEST_F(Reader, RefusedFilesChangeNothing)
{
    fillFixtureSet();
    const QByteArray good = write(true, true, true, true);
    freshDatabase();
    // A text that is not on the card. The database now differs from the image, so a refused file
    // that was partly read would show in the dump.
    setMessage(11, QStringLiteral("残る"));
    const QStringList before = dump();
    struct Case {
        const char* what;
        QByteArray file;
        std::int32_t result;
    };
    // The length must match exactly, and a file that is too long gets the same code as one too
    // short. The id is the first 8 bytes and is compared with case; byte 4691 holds the data
    // version.
    const Case cases[] = {
        {"one byte short", good.left(good.size() - 1), kCardFileShort},
        {"one byte long", good + "x", kCardFileShort},
        {"empty", QByteArray(), kCardFileShort},
        {"another card id", poke(good, 0, "ENL-5862"), kCardFileId},
        {"lower-case id", poke(good, 0, "enl-5861"), kCardFileId},
        {"data version 2", poke(good, 4691, bytes({2})), kCardVersion},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QString error;
        writeBytes(path(QStringLiteral("Temp.dat")), c.file);
        EXPECT_EQ(pfnlLoadCardData(path(QStringLiteral("Temp.dat")), true, true, true, true, hooks, &error), c.result);
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(dump(), before);
    }
    // This call also leaves out the error pointer, which is optional.
    EXPECT_EQ(pfnlLoadCardData(path(QStringLiteral("missing.dat")), true, true, true, true, hooks), kCardFileOpen);
    EXPECT_EQ(dump(), before);
    // Version 0 is a file of an older program and is read.
    EXPECT_EQ(read(poke(good, 4691, bytes({0}))), kCardDone);
    // Also shows that the good image does alter the dump, so the equal dumps above prove that
    // nothing was read.
    EXPECT_NE(dump(), before);
}

TEST_F(Reader, BlankFileOnlyEmptiesTheMessageTexts)
{
    const QByteArray blank = write(false, false, false, false);
    setMessage(93, QStringLiteral("試験"), QStringLiteral("t.wav"));
    // Derived values are settled before the snapshot. Otherwise the recomputing done by the read
    // could appear as a difference the card did not cause.
    mk::recompute::afterCardRead();
    // The negative lookahead keeps the rows of every dumped table except tblMessage, the one table
    // this read is expected to change.
    const QStringList before = dump().filter(QRegularExpression(QStringLiteral("^(?!tblMessage)")));
    // More than 1, because channel 93 set above counts as one: there must be other texts for the
    // read to empty.
    ASSERT_GT(gdbData.scalarInt(QStringLiteral("SELECT COUNT(*) FROM tblMessage WHERE fldComment <> ''")), 1);
    ASSERT_EQ(read(blank), kCardDone);
    // Type 10 marks the installation test's channels, which are left out of this count.
    EXPECT_EQ(gdbData.scalarInt(QStringLiteral("SELECT COUNT(*) FROM tblMessage "
                                               "WHERE fldType <> 10 AND (fldComment <> '' OR fldFileName <> '')")),
              0);
    // The installation test's channels keep their texts.
    EXPECT_EQ(gdbData.scalarText(QStringLiteral("SELECT fldComment FROM tblMessage WHERE fldCh = 93")),
              QStringLiteral("試験"));
    EXPECT_EQ(dump().filter(QRegularExpression(QStringLiteral("^(?!tblMessage)"))), before);
}

// Each case: a catalogue change (optional), the card bytes of one setting,
// and the value that reads back.
TEST_F(Reader, SettingsDecodeWithTheTolerance)
{
    struct Case {
        const char* what;
        int no;
        const char* catalogue;  // an UPDATE of tblSetting, or nullptr
        int address;
        QByteArray card;
        qint64 expected;
    };
    // The first cases show stored codes that differ from the value: 3 means 1 for setting 23, and
    // 38 and 132 are inverted. Two-byte values have the low byte first: 2C 01 is 300, times 100
    // gives 30000. Dividing on write loses the remainder, so 299 gives 29900 unless a choice such
    // as 29950 lies within that lost step, which then wins. In the last two cases the stored value
    // stays.
    const Case cases[] = {
        {"setting 23 stored as 3", 23, nullptr, 129, bytes({3}), 1},
        {"setting 23 stored as 0", 23, nullptr, 129, bytes({0}), 0},
        {"setting 38 stored as 1", 38, nullptr, 144, bytes({1}), 0},
        {"setting 132 stored as 1", 132, nullptr, 217, bytes({1}), 0},
        {"/100 stored as 300", 43, "fldShowStr = '[*]ms'", 149, bytes({0x2C, 0x01}), 30000},
        {"/100 stored as 299", 43, "fldShowStr = '[*]ms'", 149, bytes({0x2B, 0x01}), 29900},
        {"/100 stored as 299 near a choice", 43, "fldShowStr = '[*]ms', fldSelect1 = '29950'", 149,
         bytes({0x2B, 0x01}), 29950},
        {"seconds rounded down to whole seconds", 16, nullptr, 123, bytes({29}), 3000},
        {"seconds exactly", 43, nullptr, 149, bytes({0x2C, 0x01}), 30000},
        {"a small value is not pulled to an unused choice", 19, nullptr, 125, bytes({1}), 10},
        {"a value beyond the limits is not taken", 7, nullptr, 115, bytes({250}), 100},
        {"a line kind beyond its choices is not taken", 1, nullptr, 189, bytes({7}), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        freshDatabase();
        // The change is made before the write, so the writer and the reader work from the same
        // catalogue.
        if (c.catalogue)
            gdbData.exec(QStringLiteral("UPDATE tblSetting SET %1 WHERE fldSetNo = ?1").arg(QLatin1String(c.catalogue)),
                         c.no);
        // The image starts from factory values and only the tested bytes are replaced, so a result
        // that differs from the factory value must come from them.
        const QByteArray image = poke(write(true, true, false, false), CC + c.address, c.card);
        ASSERT_EQ(read(image, true, true, false, false), kCardDone);
        EXPECT_EQ(setting(c.no), c.expected);
    }
}

TEST_F(Reader, LineReadTouchesOnlyLineSettings)
{
    fillFixtureSet();
    // Holds registered data and schedule as well; only the flags of the read below decide what is
    // taken from it.
    const QByteArray image = write(true, true, true, false);
    freshDatabase();
    // Destination 9 is empty on the card, so this row would be lost if the read touched
    // destinations.
    setTel(9, QStringLiteral("99"), 1, QStringLiteral("残す"));
    const QStringList telBefore = rows(QStringLiteral("SELECT * FROM tblTelephone ORDER BY rowid"));
    ASSERT_EQ(read(image, true, false, false, false), kCardDone);
    EXPECT_EQ(setting(7), 120);
    EXPECT_EQ(setting(3), 1);
    EXPECT_EQ(setting(205), 0);   // registered settings are not read: the factory value stays
    // The fixture set wrote 3 to the card; 2 is the value of the fresh database.
    EXPECT_EQ(setting(101), 2);
    EXPECT_EQ(rows(QStringLiteral("SELECT * FROM tblTelephone ORDER BY rowid")), telBefore);
}

TEST_F(Reader, DestinationsAndTheirChecks)
{
    setSetting(204, 1);
    setTel(1, QStringLiteral("0123#"), 1, QStringLiteral("受付"));
    setTel(2, QStringLiteral("5"), 1);
    setTel(3, QStringLiteral("6"), 1);
    gsbGetSettingData();
    QByteArray image = write(false, true, false, false);
    // Records of 12 bytes start at D0 + 1440: ten for the number, then the kind at offset 10. One
    // record further is destination 2.
    image = poke(image, D0 + 1440 + 12 + 10, bytes({9}));                    // destination 2: unknown kind
    // Names take 20 bytes each from EE + 256, so the third starts at + 40. 82 A0 is あ in CP932;
    // the bytes after it do not form a character.
    image = poke(image, EE + 256 + 40, bytes({0x82, 0xA0, 0xFF, 0x81, 0x00}));  // destination 3: broken name
    freshDatabase();
    // A row to recognise: the bad kind makes the reader pass over the whole record, so this number
    // must survive instead of the card's 5.
    setTel(2, QStringLiteral("77"), 1, QStringLiteral("元"));
    ASSERT_EQ(read(image, false, true, false, false), kCardDone);
    EXPECT_EQ(telText(1, "fldTelephone"), QStringLiteral("0123#"));
    EXPECT_EQ(telText(1, "fldComment"), QStringLiteral("受付"));
    EXPECT_EQ(telText(2, "fldTelephone"), QStringLiteral("77"));  // skipped
    // A broken name does not reject the destination. The readable part stays, followed by one
    // replacement character.
    EXPECT_EQ(telText(3, "fldComment"), QStringLiteral("あ\uFFFD"));
    EXPECT_EQ(telText(4, "fldTelephone"), QString());
}

TEST_F(Reader, GroupsTakeOnlyValidCodes)
{
    setSetting(202, 1);
    setGroup(1, 11);
    addStep(1, QStringLiteral("1"), 1, 61, 71);
    addStep(1, QStringLiteral("2"), 2, 62, 72);
    addStep(1, QStringLiteral("時間切れ"), 3);
    // Guidance 0 means the group is not in use for the reader: its step is on the card but gives
    // no row below.
    setGroup(2, 0);
    addStep(2, QStringLiteral("1"), 4);
    setGroup(3, 12);
    addStep(3, QStringLiteral("1"), 5);
    gsbGetSettingData();
    QByteArray image = write(false, true, false, false);
    // A group takes 11 selections of 8 bytes. Dial 2 is the second record and byte 2 its call
    // channel; 97 is above the highest channel, 96, so this step is dropped while its neighbours
    // stay.
    image = poke(image, D0 + 2112 + 8 + 2, bytes({97}));     // group 1, dial 2: call channel 97
    // The guidance is repeated in each of a group's 11 records, so all of them are changed. Group
    // 3 starts at 2 x 88 = 176.
    for (int s = 0; s < 11; ++s)
        image = poke(image, D0 + 2112 + 176 + 8 * s, bytes({200}));  // group 3: guidance 200
    freshDatabase();
    ASSERT_EQ(read(image, false, true, false, false), kCardDone);
    EXPECT_EQ(rows(QStringLiteral("SELECT fldGroupNo, fldSelectNo, fldTransNo, fldMsgCall, fldMsgArrival "
                                  "FROM tblGroupStep WHERE fldGroupNo BETWEEN 1 AND 5 ORDER BY rowid")),
              (QStringList{QStringLiteral("1|1|1|61|71"), QStringLiteral("1|時間切れ|3|0|0"),
                           QStringLiteral("3|1|5|0|0")}));
    // The invalid guidance becomes 0, yet the step of the group was kept above.
    EXPECT_EQ(gdbData.scalarInt(QStringLiteral("SELECT fldMessage FROM tblGroup WHERE fldGroupNo = 3")), 0);
}

// The tree's last level: the answer-only mark of each group with guidance
// follows whether it got steps; setting 131 whether any group did.
TEST_F(Reader, TreeStepsDecideTheAnswerOnlyMarks)
{
    setSetting(203, 1);
    // With two levels, groups 101 to 109 are the last level, and their steps decide the marks.
    setSetting(132, 1);  // two levels
    setGroup(105, 25);
    addStep(105, QStringLiteral("2"), 7, 66, 76);
    setGroup(102, 22);
    addStep(100, QStringLiteral("時間切れ"), 9);
    gsbGetSettingData();
    const QByteArray image = write(false, true, false, false);
    // Tree steps take 3 bytes: destination, call channel, arrival channel. Checking them here
    // makes sure the image is right before its decoding is judged.
    EXPECT_EQ(image.mid(D0 + 3625, 3), bytes({7, 66, 76}));   // group 105, dial 2
    EXPECT_EQ(image.mid(D0 + 4837, 3), bytes({9, 0, 0}));

    freshDatabase();
    // Preset marks make each outcome visible: 105 has a step and must lose its mark, 103 has no
    // guidance and must keep it. 102 starts from the catalogue and gains one, having guidance but
    // no step.
    gdbData.exec(QStringLiteral("UPDATE tblGroup SET fldAnsOnly = 1 WHERE fldGroupNo IN (103, 105)"));
    ASSERT_EQ(read(image, false, true, false, false), kCardDone);
    EXPECT_EQ(rows(QStringLiteral("SELECT fldGroupNo, fldSelectNo, fldTransNo, fldMsgCall, fldMsgArrival "
                                  "FROM tblGroupStep WHERE fldGroupNo >= 100 ORDER BY rowid")),
              (QStringList{QStringLiteral("100|時間切れ|9|0|0"), QStringLiteral("105|2|7|66|76")}));
    EXPECT_EQ(rows(QStringLiteral("SELECT fldGroupNo, fldAnsOnly FROM tblGroup "
                                  "WHERE fldGroupNo IN (102, 103, 105) ORDER BY fldGroupNo")),
              (QStringList{QStringLiteral("102|1"), QStringLiteral("103|1"), QStringLiteral("105|0")}));
    // One group with steps is enough to turn this setting to 0; the second half below expects 1.
    EXPECT_EQ(setting(131), 0);

    // No step in the last level: every group of it answers, none is marked.
    freshDatabase();
    setSetting(203, 1);
    setSetting(132, 1);
    setGroup(102, 22);
    gsbGetSettingData();
    const QByteArray answering = write(false, true, false, false);
    freshDatabase();
    // Set so that the read has something to clear: without it the count of 0 would hold even if
    // the marks were left alone.
    gdbData.exec(QStringLiteral("UPDATE tblGroup SET fldAnsOnly = 1 WHERE fldGroupNo = 103"));
    ASSERT_EQ(read(answering, false, true, false, false), kCardDone);
    EXPECT_EQ(gdbData.scalarInt(QStringLiteral(
                  "SELECT COUNT(*) FROM tblGroup WHERE fldGroupNo BETWEEN 101 AND 109 AND fldAnsOnly <> 0")),
              0);
    EXPECT_EQ(setting(131), 1);
}

TEST_F(Reader, CalendarYearsBeforeTheCurrentOneAreSkipped)
{
    setSetting(206, 1);
    gsbGetSettingData();
    addYear(2023, 6, 1, 9);
    addYear(2025, 6, 2, 10);
    addYear(2027, 12, 31, 30);
    // The image is written as if in 2023, so its calendar covers 2023 to 2027 and all three
    // entries fit, the last one on its final day.
    clock = QDateTime(QDate(2023, 1, 5), QTime(10, 0));
    const QByteArray image = write(false, true, true, false);
    ASSERT_EQ(std::uint8_t(image[D1 + 1830]), 0x23);
    // The read happens two years later. The entry of 2023 lies before the current year and is
    // passed over, while the later ones must still land on the right dates.
    clock = QDateTime(QDate(2025, 3, 1), QTime(10, 0));
    freshDatabase();
    ASSERT_EQ(read(image, false, true, true, false), kCardDone);
    EXPECT_EQ(rows(QStringLiteral("SELECT fldYear, fldMonth, fldDay, fldPattern FROM tblYear ORDER BY rowid")),
              (QStringList{QStringLiteral("2025|6|2|10"), QStringLiteral("2027|12|31|30")}));
    EXPECT_TRUE(gfTimer);
    EXPECT_EQ(setting(206), 1);
}

TEST_F(Reader, HolidaysEndAtAnEmptyRecordAndSkipBadCodes)
{
    setSetting(206, 1);
    addDayStep(8, 0, 0, 5);  // a holiday pattern that runs keeps the holidays on it
    gsbGetSettingData();
    QByteArray image = write(false, true, true, false);
    // Builds one holiday record of 22 bytes: month, day and a CP932 name filled up with zeros. The
    // encoded name must not exceed 20 bytes.
    auto record = [](int month, int day, const char* name) {
        QByteArray r = bytes({month, day}) + mk::toCp932(QString::fromUtf8(name));
        return r + QByteArray(22 - r.size(), '\0');
    };
    // Two pattern numbers shared by all holidays come before the list, so every row read below
    // carries 8 and 255.
    image = poke(image, EE + 2304, bytes({8, 255}));
    image = poke(image, EE + 2306, record(1, 1, "元日"));
    image = poke(image, EE + 2328, record(2, 30, "ない日"));     // 30 February: skipped
    // Day 35 is no calendar day but is accepted as a code, unlike the 30 February above, so a
    // plain date check would be wrong here.
    image = poke(image, EE + 2350, record(9, 35, "秋分の日"));
    image = poke(image, EE + 2372, record(0, 0, ""));            // ends the list
    // A valid holiday placed behind the empty record; it must not appear in the result.
    image = poke(image, EE + 2394, record(5, 5, "こどもの日"));
    freshDatabase();
    ASSERT_EQ(read(image, false, true, true, false), kCardDone);
    // The first row, 0|0, is not among the poked records: the read adds it to keep the two pattern
    // numbers.
    EXPECT_EQ(rows(QStringLiteral("SELECT fldMonth, fldDay, fldName, fldComment, fldSyukujitu, fldMonday "
                                  "FROM tblSyukujitu ORDER BY rowid")),
              (QStringList{QStringLiteral("0|0||登録値保持用|8|255"), QStringLiteral("1|1|元日||8|255"),
                           QStringLiteral("9|35|秋分の日||8|255")}));
}

TEST_F(Reader, DayPatternsSkipInvalidAndRepeatedTimes)
{
    setSetting(206, 1);
    addDayStep(2, 6, 30, 17);
    addDayStep(2, 7, 0, 18);
    addDayStep(2, 8, 0, 19);
    addDayStep(2, 9, 0, 20);
    gsbGetSettingData();
    QByteArray image = write(false, true, true, false);
    // Pattern 2 starts at D0 + 48 with entries of 3 bytes: mode, hour, minute. The added midnight
    // entry takes + 0 and 6:30 takes + 3, so + 6 is the step at 7:00 and + 9 the one at 8:00.
    image = poke(image, D0 + 48 + 6, bytes({10, 0x07, 0x00}));   // mode 10 does not exist
    image = poke(image, D0 + 48 + 9, bytes({19, 0x08, 0x6A}));   // minute not BCD
    // A second step at 6:30, then one at 24:00 (valid BCD, no such hour).
    image = poke(image, D0 + 48 + 15, bytes({18, 0x06, 0x30, 17, 0x24, 0x00, 0xFF}));
    freshDatabase();
    ASSERT_EQ(read(image, false, true, true, false), kCardDone);
    EXPECT_EQ(rows(QStringLiteral("SELECT fldPatternNo, fldHour, fldMinute, fldStepMode FROM tblDayStep "
                                  "ORDER BY rowid")),
              (QStringList{QStringLiteral("2|6|30|17"), QStringLiteral("2|9|0|20")}));
}

TEST_F(Reader, CatalogueOutsideItsRangeRollsTheReadBack)
{
    fillFixtureSet();
    const QByteArray image = write(true, true, true, true);
    freshDatabase();
    // Changed only after the image was written, so the file itself is valid and the fault lies in
    // the catalogue used for reading.
    gdbData.exec(QStringLiteral("UPDATE tblSetting SET fldAddress = 250 WHERE fldSetNo = 84"));
    const QStringList before = dump();
    QString error;
    writeBytes(path(QStringLiteral("Temp.dat")), image);
    EXPECT_EQ(pfnlLoadCardData(path(QStringLiteral("Temp.dat")), true, true, true, true, hooks, &error),
              kCardDataInvalid);
    // The message has to name the setting, so that the bad catalogue row can be found.
    EXPECT_TRUE(error.contains(QStringLiteral("設定84"))) << error.toStdString();
    EXPECT_EQ(dump(), before);
    // A global that the table dump cannot show: a read that was rolled back must not leave it
    // switched on either.
    EXPECT_FALSE(gfAnsTree);
}

} // namespace
