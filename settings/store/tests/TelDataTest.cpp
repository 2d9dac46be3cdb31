/*
 * Exercises storing, clearing, counting and checking of telephone entries against the live
 * tblTelephone in gdbData. The table tests put a slot into a known state with plain SQL, call one
 * function, then compare the row, the questions recorded by ui and gfDataChange, which tells
 * whether the call wrote. These three outlive a call, so they are set again before each case.
 */
#include "store/Database.h"
#include "store/ErrorReport.h"
#include "store/Globals.h"
#include "store/tests/NewSetFixture.h"
#include "store/testing/ScriptedUiPort.h"
#include "store/TelData.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct TelDataTest : mk::test::NewSetFixture {
    // A no of 0 leaves the slot to pfnfSetTelData, which writes the number it chose back into
    // TelNo; any other no names the slot to overwrite.
    static TelData tel(const char* number, int type, int gain = 0, const char* name = "本社", int no = 0)
    {
        return TelData{std::uint8_t(no), QString::fromUtf8(name), QString::fromUtf8(number), std::uint8_t(type),
                       std::uint8_t(gain)};
    }
    static QString row(int no)
    {
        auto st = gdbData.prepare(QStringLiteral("SELECT fldComment, fldTelephone, fldTelType, fldTalkGain "
                                                 "FROM tblTelephone WHERE fldTelNo = ?1"));
        st.bind(1, no);
        if (!st.step())
            return QStringLiteral("<none>");
        return QStringLiteral("%1|%2|%3|%4").arg(st.columnText(0), st.columnText(1)).arg(st.columnInt(2)).arg(st.columnInt(3));
    }
    // Writes past pfnfSetTelData, so no question is asked. It is an UPDATE and needs an existing
    // row; the gain goes back to 0.
    static void setRow(int no, const char* name, const char* number, int type, bool use)
    {
        gdbData.exec(QStringLiteral("UPDATE tblTelephone SET fldComment = ?1, fldTelephone = ?2, fldTelType = ?3,"
                                    " fldTalkGain = 0, fldUse = ?4 WHERE fldTelNo = ?5"),
                     QString::fromUtf8(name), QString::fromUtf8(number), type, use, no);
    }
};

TEST_F(TelDataTest, SameDestinationSharesOneSlotAndWritesNothingTheSecondTime)
{
    TelData a = tel("0312345678", 4, 2);
    ASSERT_TRUE(pfnfSetTelData(a));
    EXPECT_EQ(a.TelNo, 1);
    EXPECT_TRUE(gfDataChange);
    EXPECT_EQ(row(1), QStringLiteral("本社|0312345678|4|2"));

    gfDataChange = false;
    // b starts with TelNo 0, so getting slot 1 proves that the match is made on content.
    TelData b = tel("0312345678", 4, 2);
    ASSERT_TRUE(pfnfSetTelData(b));
    EXPECT_EQ(b.TelNo, 1);
    EXPECT_FALSE(gfDataChange);
    EXPECT_EQ(gfniCountTelData(), 1);
    EXPECT_TRUE(ui.shown.empty());
}

TEST_F(TelDataTest, AnyDifferenceTakesANewSlot)
{
    TelData first = tel("0312345678", 4, 2);
    ASSERT_TRUE(pfnfSetTelData(first));
    // Against the first entry these differ in name, in type and gain, in gain alone, and in the
    // last digit. The final count of 5 also proves that the four did not share slots among
    // themselves.
    for (TelData other : {tel("0312345678", 4, 2, "支店"), tel("0312345678", 1, 0), tel("0312345678", 4, 3),
                          tel("0312345679", 4, 2)}) {
        ASSERT_TRUE(pfnfSetTelData(other));
        EXPECT_NE(other.TelNo, 1);
    }
    EXPECT_EQ(gfniCountTelData(), 5);
}

TEST_F(TelDataTest, AFullPoolRefusesAndAKeptNameBlocksItsSlot)
{
    // Slots 1 to 50 get the numbers 101 to 150, so 999 matches none of them. They are marked
    // unused, which does not make them free.
    for (int i = 1; i <= 50; ++i)
        setRow(i, "", QString::number(100 + i).toUtf8().constData(), 1, false);
    setRow(17, "名前だけ", "", 1, false);  // number gone, name left
    gfDataChange = false;
    TelData t = tel("999", 1);
    EXPECT_FALSE(pfnfSetTelData(t));
    EXPECT_EQ(t.TelNo, 0);
    EXPECT_FALSE(gfDataChange);
    EXPECT_EQ(row(17), QStringLiteral("名前だけ||1|0"));

    // Slot 30 is now the only one with neither name nor number, so the result is exact. The
    // refused t still has TelNo 0 and can be passed again.
    setRow(30, "", "", 255, false);
    ASSERT_TRUE(pfnfSetTelData(t));
    EXPECT_EQ(t.TelNo, 30);
}

TEST_F(TelDataTest, OverwriteQuestions)
{
    // asked is the expected question number, 0 for none. A filled slot 5 asks 3 when unused and 23
    // when used, but slot 103 asks 3 even when used. Slots 201 and 202 ask nothing, and their
    // scripted No shows that the answer plays no part.
    struct Case { int slot; bool filled; bool used; int answer; int asked; bool stored; };
    const std::vector<Case> cases = {
        {5, true, false, mk::vbYes, 3, true},    {5, true, false, mk::vbNo, 3, false},
        {5, true, true, mk::vbYes, 23, true},    {5, true, true, mk::vbNo, 23, false},
        {5, false, true, mk::vbNo, 0, true},     // an empty slot never asks
        {103, true, true, mk::vbYes, 3, true},   {103, true, true, mk::vbNo, 3, false},
        {201, true, true, mk::vbNo, 0, true},    {202, true, false, mk::vbNo, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("slot %1 filled %2 used %3 answer %4").arg(c.slot).arg(c.filled).arg(c.used).arg(c.answer).toStdString());
        setRow(c.slot, "旧", c.filled ? "0120" : "", c.filled ? 4 : 255, c.used);
        ui.shown.clear();
        ui.answers = {c.answer};
        gfDataChange = false;
        TelData t = tel("0999", 4, 1, "新", c.slot);
        EXPECT_EQ(pfnfSetTelData(t), c.stored);
        EXPECT_EQ(ui.numbers(), c.asked ? std::vector<int>{c.asked} : std::vector<int>{});
        EXPECT_EQ(gfDataChange, c.stored);
        EXPECT_EQ(row(c.slot), c.stored ? QStringLiteral("新|0999|4|1")
                                        : QStringLiteral("旧|%1|%2|0").arg(c.filled ? "0120" : "").arg(c.filled ? 4 : 255));
    }
}

TEST_F(TelDataTest, ClearQuestionsByMode)
{
    // Mode 0 asks first and only beeps on an empty slot; mode 1 silently keeps a used slot and
    // clears an unused one; mode 2 clears without asking, even when there is nothing to clear.
    struct Case { int slot; bool filled; bool used; int mode; int answer; int asked; bool beep; bool cleared; };
    const std::vector<Case> cases = {
        {5, true, false, 0, mk::vbYes, 2, false, true},   {5, true, false, 0, mk::vbNo, 2, false, false},
        {5, true, true, 0, mk::vbYes, 12, false, true},   {5, true, true, 0, mk::vbNo, 12, false, false},
        {104, true, true, 0, mk::vbYes, 2, false, true},  {5, false, false, 0, mk::vbYes, 0, true, false},
        {5, true, true, 1, mk::vbYes, 0, false, false},   {5, true, false, 1, mk::vbNo, 0, false, true},
        {5, true, true, 2, mk::vbNo, 0, false, true},     {5, false, false, 2, mk::vbNo, 0, false, true},
        {201, true, true, 2, mk::vbNo, 0, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("slot %1 filled %2 used %3 mode %4").arg(c.slot).arg(c.filled).arg(c.used).arg(c.mode).toStdString());
        setRow(c.slot, "旧", c.filled ? "0120" : "", 4, c.used);
        // Must follow setRow, which zeroes the gain. With 3 in place, a kept row ends in "|4|3"
        // and a cleared one in "|255|0".
        gdbData.exec(QStringLiteral("UPDATE tblTelephone SET fldTalkGain = 3 WHERE fldTelNo = ?1"), c.slot);
        ui.shown.clear();
        ui.beeps = 0;
        ui.answers = {c.answer};
        gfDataChange = false;
        EXPECT_EQ(pfnfDelTelData(c.slot, c.mode), c.cleared);
        EXPECT_EQ(ui.numbers(), c.asked ? std::vector<int>{c.asked} : std::vector<int>{});
        EXPECT_EQ(ui.beeps, c.beep ? 1 : 0);
        EXPECT_EQ(gfDataChange, c.cleared);
        EXPECT_EQ(row(c.slot), c.cleared ? QStringLiteral("||255|0")
                                         : QStringLiteral("旧|%1|4|3").arg(c.filled ? "0120" : ""));
    }
}

TEST_F(TelDataTest, MissingRowIsAFatalInternalError)
{
    gfDebug = true;
    gdbData.exec(QStringLiteral("DELETE FROM tblTelephone WHERE fldTelNo = 7"));
    TelData t = tel("1", 1, 0, "x", 7);
    EXPECT_THROW(pfnfSetTelData(t), mk::ProgramTerminated);
    ASSERT_EQ(ui.shown.size(), 2u);
    EXPECT_EQ(ui.shown[1].text, QStringLiteral("エラー！\n電話番号テーブルのレコードがない（pfnfSetTelData）"));
    // Mode 2 asks nothing, and ui.shown still holds the earlier messages, so the new report is
    // looked for at the back.
    EXPECT_THROW(pfnfDelTelData(7, 2), mk::ProgramTerminated);
    EXPECT_EQ(ui.shown.back().text, QStringLiteral("エラー！\n電話番号テーブルにレコードがない（pfnfDelTelData）"));
}

TEST_F(TelDataTest, PauseOnlyNumbersAreRefusedForOutsideLines)
{
    // Kinds 0 and 1 share one expectation, kinds 2 to 4 the other. " P " passes for kind 1 and
    // fails for kind 2; a single digit or star beside the pauses is enough for both.
    struct Case { const char* number; bool innerKinds; bool outerKinds; };
    for (const Case& c : {Case{"PPP", true, false}, Case{" P ", true, false}, Case{"", true, false},
                          Case{"P1", true, true}, Case{"*", true, true}, Case{"0312345678", true, true}}) {
        for (int kind = 0; kind <= 4; ++kind) {
            SCOPED_TRACE(QStringLiteral("'%1' kind %2").arg(c.number).arg(kind).toStdString());
            EXPECT_EQ(gfnfCheckTelNumber(tel(c.number, kind)), kind >= 2 ? c.outerKinds : c.innerKinds);
        }
    }
}

TEST_F(TelDataTest, CountTakesOnlyThePool)
{
    // Slots 1 and 50 are the two that count. Slot 2 has a name but no number, and 101, 201 and 202
    // lie outside the pool although they hold numbers.
    setRow(1, "", "1", 1, false);
    setRow(50, "", "2", 1, false);
    setRow(2, "名前だけ", "", 1, false);
    setRow(101, "", "3", 71, false);
    setRow(201, "", "4", 1, false);
    setRow(202, "", "5", 1, false);
    EXPECT_EQ(gfniCountTelData(), 2);
}

} // namespace
