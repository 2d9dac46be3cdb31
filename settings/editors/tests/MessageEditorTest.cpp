/*
 * Checks the message editor at two depths. The first four tests call the pure rules (captions,
 * tabs, section conditions, text limit) with tables of cases and touch no database. The rest run
 * the routines that change tblMessage, with prompts and beeps recorded by the fixture's ui object.
 * The two depths meet in sectionCondition: its SQL text is checked word for word first, then
 * handed to deleteSection, resetSection and assignNumberedFiles to show which rows it reaches.
 * State is prepared and read back straight through gdbData, so a wrong write cannot be hidden by
 * the editor's own reading.
 */
#include "editors/tests/EditorFixture.h"
#include "editors/MessageEditor.h"
#include "sound/RiffWriter.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

using namespace mk::msg;
using mk::vbNo;
using mk::vbYes;

using mk::test::writeVoice;

struct MessageEditorTest : mk::test::EditorFixture {
    // The column name is pasted into the SQL because SQLite binds values, not identifiers; the
    // channel is bound as ?1. Pass only literal column names.
    static QString field(int ch, const char* column)
    {
        return gdbData.scalarText(QStringLiteral("SELECT %1 FROM tblMessage WHERE fldCh = ?1").arg(QLatin1String(column)), ch);
    }
    // Both the column and the condition become part of the statement, so a condition can cover one
    // row ("fldCh = 12") or a whole section ("fldType IN (7, 8)"). The value is bound and needs no
    // quoting.
    static void setField(const QString& where, const char* column, const QString& value)
    {
        gdbData.exec(QStringLiteral("UPDATE tblMessage SET %1 = ?1 WHERE %2").arg(QLatin1String(column), where), value);
    }
};

TEST(MessageRulesTest, EntryCaptionsAndTabs)
{
    // For channels on the tree tab the level is 4, 5 or 6, the same numbers sectionCondition uses
    // for fldType: channel 25 gives level 5 and caption 8-6. Elsewhere the level is 0. Channels 0,
    // 30 and 93 belong to no entry, so they get tab -1 and the general caption 8-1.
    struct Case {
        int ch;
        const char* caption;
        int tab, level;
    } cases[] = {
        {3, "8-2.メッセージ設定", tabCommon, 0},    {10, "8-3.メッセージ設定", tabCommon, 0},
        {12, "8-4.メッセージ設定", tabAnsTrans, 0}, {20, "8-5.メッセージ設定", tabTree, 4},
        {25, "8-6.メッセージ設定", tabTree, 5},     {60, "8-7.メッセージ設定", tabTree, 6},
        {61, "8-8.メッセージ設定", tabCall, 0},     {79, "8-9.メッセージ設定", tabArrival, 0},
        {81, "8-10.メッセージ設定", tabAnsOnly, 0}, {0, "8-1.メッセージ設定", -1, 0},
        {30, "8-1.メッセージ設定", -1, 0},          {93, "8-1.メッセージ設定", -1, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(entryCaption(c.ch, true), QString::fromUtf8(c.caption)) << c.ch;
        EXPECT_EQ(entryOf(c.ch).tab, c.tab) << c.ch;
        EXPECT_EQ(entryOf(c.ch).treeLevel, c.level) << c.ch;
    }
    // Without numbering the "8-6." prefix goes and the bare title stays.
    EXPECT_EQ(entryCaption(25, false), QStringLiteral("メッセージ設定"));

    // With just the third flag set, the arrival tab is the single enabled one and so becomes the
    // selected one. No flag at all gives -1, so callers must be ready for no selected tab.
    const MenuTabs onlyTransfer = menuTabs(false, false, true, false);
    EXPECT_EQ(onlyTransfer.selected, tabArrival);
    EXPECT_EQ(std::count(onlyTransfer.enabled.begin(), onlyTransfer.enabled.end(), true), 1);
    EXPECT_EQ(menuTabs(false, false, false, false).selected, -1);
    EXPECT_EQ(menuTabs(true, false, false, false).selected, tabCommon);
}

TEST(MessageRulesTest, ListingPredicate)
{
    // A message of type 5 answers to tree level 5 and also to level 0, which stands for every tree
    // level, but not to level 6. Its ansTree flag lets it through in ansMode 2 and not in 1, while
    // mode 0 lists it without regard to the flag.
    Message level2;
    level2.ch = 25;
    level2.type = 5;
    level2.ansTree = true;
    // The transOnly flag is what counts for this one: modes 3 and 7 list it, mode 1 does not.
    Message arrival;
    arrival.ch = 71;
    arrival.type = 8;
    arrival.transOnly = true;
    struct Case {
        const Message* m;
        int tab, level, ansMode;
        bool listed;
    } cases[] = {
        {&level2, tabTree, 5, 2, true},   {&level2, tabTree, 0, 0, true},  {&level2, tabTree, 6, 0, false},
        {&level2, tabTree, 5, 1, false},  {&level2, tabCall, 0, 0, false}, {&arrival, tabArrival, 0, 3, true},
        {&arrival, tabArrival, 0, 1, false}, {&arrival, tabArrival, 0, 7, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isListed(*c.m, c.tab, c.level, c.ansMode), c.listed)
            << c.m->ch << " tab " << c.tab << " level " << c.level << " mode " << c.ansMode;
    // The printed numbers do not follow the tab order: tab 3 prints as 9 and tab 4 as 7. The array
    // has six entries and is indexed by tab, so a seventh tab needs its number added here first.
    for (int t = 0; t < kTabs; ++t)
        EXPECT_EQ(printNumber(t), (std::array{1, 3, 4, 9, 7, 8})[static_cast<size_t>(t)]);
}

TEST(MessageRulesTest, SectionRanges)
{
    // The level narrows the tree section only where it agrees with the channel: 25 with level 5
    // gives type 5 alone, but 25 with level 6 falls back to all three tree types. Mode 4 adds the
    // fldAnsOnly test for channel 5, and the bulk flag drops it again. Channels 0 and 93 have no
    // section and yield an empty condition.
    struct Case {
        int ch, level, ansMode;
        bool bulk;
        const char* condition;
    } cases[] = {
        {5, 0, 1, false, "fldType IN (1, 2)"},
        {5, 0, 4, false, "fldType IN (1, 2) AND fldAnsOnly <> 0"},
        {5, 0, 4, true, "fldType IN (1, 2)"},
        {13, 0, 0, false, "fldType = 3"},
        {20, 4, 0, false, "fldType = 4"},
        {20, 0, 0, false, "fldType IN (4, 5, 6)"},
        {25, 5, 0, false, "fldType = 5"},
        {25, 6, 0, false, "fldType IN (4, 5, 6)"},
        {40, 6, 0, false, "fldType = 6"},
        {65, 0, 0, false, "fldType = 7"},
        {75, 0, 0, false, "fldType = 8"},
        {85, 0, 0, false, "fldType = 9"},
        {0, 0, 0, false, ""},
        {93, 0, 0, true, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sectionCondition(c.ch, c.level, c.ansMode, c.bulk), QString::fromUtf8(c.condition)) << c.ch;
}

TEST(MessageRulesTest, TextLimit)
{
    // The limit counts Shift-JIS bytes, not characters: 250 characters of two bytes each fill it
    // exactly and pass without a beep.
    const QString full = QString(250, QChar(0x3042));  // 500 bytes
    EXPECT_EQ(limitMessageText(full).text, full);
    EXPECT_FALSE(limitMessageText(full).beep);
    // One byte more, 501 in all, is enough to cut the text back to 500 and beep.
    const TextFilter over = limitMessageText(full + QStringLiteral("a"));
    EXPECT_EQ(over.text, full);
    EXPECT_TRUE(over.beep);
    // A cut through a double-byte character drops it whole.
    const QString odd = QString(499, u'a') + QChar(0x3042);
    // 499 single bytes and one double-byte character make 501. A cut at 500 would leave half a
    // character, so the result is 499 bytes, one short of the limit.
    EXPECT_EQ(limitMessageText(odd).text, QString(499, u'a'));
    // A carriage return left at the end by the cut goes too.
    const QString cr = QString(499, u'a') + QStringLiteral("\r\nb");
    // Here the cut at 500 falls between the carriage return and the line feed, which would leave a
    // lone carriage return as byte 500.
    EXPECT_EQ(limitMessageText(cr).text, QString(499, u'a'));
    // Text Shift-JIS cannot hold is refused.
    const TextFilter emoji = limitMessageText(QStringLiteral("ご案内\U0001F600です"));
    // Only the character that cannot be stored is taken out and the text around it closes up. The
    // beep sounds although the text is far below the limit.
    EXPECT_EQ(emoji.text, QStringLiteral("ご案内です"));
    EXPECT_TRUE(emoji.beep);
}

TEST_F(MessageEditorTest, TextsAreStoredByChannel)
{
    // The row is emptied first so that the next store meets no old text and needs no question.
    setField(QStringLiteral("fldCh = 12"), "fldComment", QString());
    ASSERT_TRUE(pfnfSetMessageData(12, QStringLiteral("ご用件の番号を  "), {}, false));
    // The trailing spaces are trimmed before storing.
    EXPECT_EQ(field(12, "fldComment"), QStringLiteral("ご用件の番号を"));
    // Replacing existing text asks question 3. Answering No makes the call return false and leaves
    // the row alone. The list of numbers holds that one entry, which also proves the first store
    // asked nothing.
    ui.answers = {vbNo};
    EXPECT_FALSE(pfnfSetMessageData(12, QStringLiteral("別の"), {}, false));
    EXPECT_EQ(ui.numbers(), std::vector<int>{3});
    EXPECT_EQ(field(12, "fldComment"), QStringLiteral("ご用件の番号を"));
    ui.answers = {vbYes};
    EXPECT_TRUE(pfnfDelMessageData(12, false));
    EXPECT_TRUE(field(12, "fldComment").isEmpty());

    // A table lacking a channel row shifts nothing: rows are read by channel.
    gdbData.exec(QStringLiteral("DELETE FROM tblMessage WHERE fldCh = 5"));
    setField(QStringLiteral("fldCh = 6"), "fldComment", QStringLiteral("六番"));
    const auto rows = readMessages();
    EXPECT_EQ(rows.count(5), 0u);
    EXPECT_EQ(rows.at(6).comment, QStringLiteral("六番"));
    // Deleting for a channel without a row returns false and beeps. A count of one also shows that
    // the calls before it were silent.
    EXPECT_FALSE(pfnfDelMessageData(5, false));
    EXPECT_EQ(ui.beeps, 1);
}

TEST_F(MessageEditorTest, UseChecksAreSavedForTheCheckBoxRows)
{
    // fldNecessary decides whether the user may change a row's use. Rows 1, 2 and 81 are
    // changeable and row 3 is not, and all four start in use, so any that end up unused were
    // cleared by the save.
    gdbData.exec(QStringLiteral("UPDATE tblMessage SET fldNecessary = 1, fldUse = 1 WHERE fldCh IN (1, 2, 81)"));
    gdbData.exec(QStringLiteral("UPDATE tblMessage SET fldNecessary = 0, fldUse = 1 WHERE fldCh = 3"));
    // The list is the complete set of ticked channels, not a set of changes: 1 and 81 are cleared
    // because they are absent from it. Channel 40 is listed and still stays unused, because it is
    // no check-box row.
    psbSaveMessageUse({2, 82, 40});
    const auto rows = readMessages();
    EXPECT_FALSE(rows.at(1).use);
    EXPECT_TRUE(rows.at(2).use);
    EXPECT_TRUE(rows.at(3).use) << "a row the user cannot change keeps its use";
    EXPECT_FALSE(rows.at(81).use);
    EXPECT_TRUE(rows.at(82).use);
    EXPECT_FALSE(rows.at(40).use) << "only check-box rows";
}

TEST_F(MessageEditorTest, DeleteSectionFollowsTheRange)
{
    // Every type that could be hit by mistake gets a text, so the rows checked below show where
    // the deletion stops: 25 is type 5, while 20 and 31 lie on the tree levels either side.
    setField(QStringLiteral("fldType IN (1, 2, 4, 5, 6)"), "fldComment", QStringLiteral("文"));
    deleteSection(sectionCondition(25, 5, 0, false), false);
    EXPECT_TRUE(field(25, "fldComment").isEmpty());
    EXPECT_EQ(field(20, "fldComment"), QStringLiteral("文"));
    EXPECT_EQ(field(31, "fldComment"), QStringLiteral("文"));
    // With mode 4 the condition also demands fldAnsOnly <> 0. Channel 10 is of the right type but
    // now fails that part, so its text survives while channel 1 loses its own.
    gdbData.exec(QStringLiteral("UPDATE tblMessage SET fldAnsOnly = 0 WHERE fldCh = 10"));
    deleteSection(sectionCondition(1, 0, 4, false), false);
    EXPECT_EQ(field(10, "fldComment"), QStringLiteral("文"));
    EXPECT_TRUE(field(1, "fldComment").isEmpty());
}

TEST_F(MessageEditorTest, ResetToSamplesFromAFolderWithAnApostrophe)
{
    // The data folder's path holds an apostrophe: Master.dat is attached by a bound path.
    QDir(gsAppPath).mkpath(QStringLiteral("it's here"));
    const QString folder = gsAppPath + QStringLiteral("it's here/");
    ASSERT_TRUE(QFile::copy(gsAppPath + QStringLiteral("Master.dat"), folder + QStringLiteral("Master.dat")));
    // The reset looks for Master.dat under gsAppPath, so the global has to change before
    // resetSection runs. gdbData goes on using the settings database it already has.
    gsAppPath = folder;
    {
        // The block ends this connection before resetSection attaches the same file.
        sql::Database master;
        master.open(folder + QStringLiteral("Master.dat"));
        // Building the samples from fldCh gives each row its own value, such as サンプル61, so a
        // sample copied to the wrong channel would show.
        master.exec(QStringLiteral("UPDATE tblMessage SET fldComment = 'サンプル' || fldCh, fldFileName = "
                                   "'[SamplePath]\\MSG_' || fldCh || '.wav'"));
        master.exec(QStringLiteral("UPDATE tblMessage SET fldComment = '' WHERE fldCh = 62"));
    }
    // Type 8 is overwritten as well as type 7, though only type 7 is reset below. Channel 71
    // keeping its own text shows that the reset stays inside its section.
    setField(QStringLiteral("fldType IN (7, 8)"), "fldComment", QStringLiteral("自作"));
    setField(QStringLiteral("fldType IN (7, 8)"), "fldFileName", QString());
    resetSection(sectionCondition(65, 0, 0, false), false);
    EXPECT_EQ(field(61, "fldComment"), QStringLiteral("サンプル61"));
    EXPECT_TRUE(field(62, "fldComment").isEmpty()) << "an empty sample is taken as it is";
    EXPECT_EQ(field(71, "fldComment"), QStringLiteral("自作"));
    EXPECT_TRUE(field(61, "fldFileName").isEmpty()) << "the text view resets texts only";
    // The flag chooses the column: false restored the texts and left the file names empty, true
    // now restores the file names. The token is copied as stored, not resolved to a folder.
    resetSection(sectionCondition(65, 0, 0, false), true);
    EXPECT_EQ(field(61, "fldFileName"), QStringLiteral("[SamplePath]\\MSG_61.wav"));
    // A schema still attached as src would make the next ATTACH under that name fail.
    EXPECT_EQ(gdbData.scalarInt(QStringLiteral("SELECT COUNT(*) FROM pragma_database_list WHERE name = 'src'")), 0)
        << "Master.dat is detached again";
}

TEST_F(MessageEditorTest, BulkAssignmentOnTheSecondTreeLevel)
{
    const QString folder = gsAppPath + QStringLiteral("voices/");
    QDir().mkpath(folder);
    // Lengths are in milliseconds. MSG_12.wav is there as a bait: its number matches a row, but
    // one of type 3, outside the section being assigned.
    writeVoice(folder + QStringLiteral("MSG_21.wav"), 1000);
    writeVoice(folder + QStringLiteral("Msg_23.WAV"), 2000);
    writeVoice(folder + QStringLiteral("MSG_12.wav"), 500);
    // Old names go into the target section and two others, so that clearing within the section and
    // leaving the others alone can both be seen.
    setField(QStringLiteral("fldType IN (3, 5, 6)"), "fldFileName", QStringLiteral("/old/file.wav"));
    assignNumberedFiles(folder, sectionCondition(25, 5, 0, true));
    EXPECT_EQ(field(21, "fldFileName"), folder + QStringLiteral("MSG_21.wav"));
    EXPECT_EQ(field(23, "fldFileName"), folder + QStringLiteral("Msg_23.WAV")) << "the name as it is on disk";
    // Assignment replaces the whole section: a row with no file of its number loses its old name
    // instead of keeping it.
    for (int ch : {22, 24, 25, 26, 27, 28, 29})
        EXPECT_TRUE(field(ch, "fldFileName").isEmpty()) << ch;
    EXPECT_EQ(field(12, "fldFileName"), QStringLiteral("/old/file.wav")) << "other sections are untouched";
    EXPECT_EQ(field(31, "fldFileName"), QStringLiteral("/old/file.wav"));

    // All three files are listed whatever the case of their extension, with Msg_23.WAV last.
    const auto files = listSoundFiles(folder);
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(files[2].name, QStringLiteral("Msg_23.WAV"));
    EXPECT_EQ(files[2].ms(), 2000);
    // The total counts valid files of every section, not an invalid one.
    setField(QStringLiteral("fldCh IN (12, 31)"), "fldFileName", QString());
    // 1000 ms for channel 21 and 2000 ms for channel 23. Rows still naming /old/file.wav add
    // nothing.
    EXPECT_EQ(totalMs(readMessages()), 3000);
    // The file is valid and 500 ms long, so a total that counted this row would read 3500.
    setField(QStringLiteral("fldCh = 93"), "fldFileName", folder + QStringLiteral("MSG_12.wav"));
    EXPECT_EQ(totalMs(readMessages()), 3000) << "the installation test's rows never count";
}

TEST_F(MessageEditorTest, StoredPathsWithTheSampleToken)
{
    // [SamplePath] stands for this folder under gsAppPath, and the stored backslash has to work as
    // a path separator on any platform.
    QDir(gsAppPath).mkpath(QStringLiteral("音声サンプル"));
    writeVoice(gsAppPath + QStringLiteral("音声サンプル/MSG_01.wav"), 4500);
    EXPECT_EQ(storedLengthMs(QStringLiteral("[SamplePath]\\MSG_01.wav")), 4500);
    // In another case the token is not replaced, so the path leads to no file and the length is 0,
    // the same answer as for an empty path.
    EXPECT_EQ(storedLengthMs(QStringLiteral("[samplepath]\\MSG_01.wav")), 0) << "the token matches case exactly";
    EXPECT_EQ(storedLengthMs({}), 0);
}

} // namespace
