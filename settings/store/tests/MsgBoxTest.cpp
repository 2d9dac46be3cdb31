/*
 * Checks which numbered message boxes exist, how each is worded and equipped with buttons, and
 * what happens when one is shown. The first tests only fill requests from the catalogue through
 * catalogueBox. The later ones call gfniMsgBox, which takes its answer from the queue in the
 * scripted port and leaves the box there for inspection. Answers must therefore be queued before
 * the call. Program termination is turned into an exception, so the fatal path can be followed to
 * its end.
 */
#include "store/ErrorReport.h"
#include "store/Globals.h"
#include "store/MsgBox.h"
#include "store/testing/ScriptedUiPort.h"

#include <gtest/gtest.h>

namespace {

using mk::MsgButtons;
using mk::MsgIcon;

struct MsgBoxTest : ::testing::Test {
    mk::ScriptedUiPort ui;
    void SetUp() override
    {
        gsbResetGlobals();
        mk::setTerminator([] { throw mk::ProgramTerminated(); });
    }
    // The terminator is program-wide, so it is taken back here; otherwise the throwing one would
    // outlive the test.
    void TearDown() override { mk::setTerminator(nullptr); }

    // An unknown number is recorded as a failure, yet the request is still returned, because a
    // gtest ASSERT cannot be used in a function that returns a value. The default p stands for a
    // box shown without its fill-in text.
    mk::MsgBoxRequest box(int no, const QString& p = {})
    {
        mk::MsgBoxRequest b;
        EXPECT_TRUE(mk::catalogueBox(no, p, {}, b)) << no;
        return b;
    }
};

TEST_F(MsgBoxTest, NumbersThatExistAndNoOthers)
{
    auto exists = [](int n) {
        return (n >= 2 && n <= 37) || (n >= 101 && n <= 128) || (n >= 201 && n <= 204) || (n >= 301 && n <= 305)
               || n == 1000;
    };
    // Runs one past the lowest and highest candidates and through the gaps, such as 38 to 100, so
    // a number added to the catalogue fails here until exists() knows it.
    for (int n = -1; n <= 1001; ++n) {
        mk::MsgBoxRequest b;
        // ASSERT rather than EXPECT: after a wrong result the contents of b would say nothing.
        ASSERT_EQ(mk::catalogueBox(n, QStringLiteral("x"), {}, b), exists(n)) << n;
        if (!exists(n))
            continue;
        EXPECT_EQ(b.number, n);
        EXPECT_EQ(b.caption, kAppTitle);
        EXPECT_FALSE(b.text.contains('\r')) << n;
        EXPECT_FALSE(b.systemModal);
    }
}

TEST_F(MsgBoxTest, ButtonsIconsAndDefaultsByRange)
{
    for (int n = 2; n <= 37; ++n) {
        const auto b = box(n);
        EXPECT_EQ(b.icon, MsgIcon::Question) << n;
        // These four start on No, the rest of the range on Yes, including 28, which also asks
        // about overwriting.
        const bool noDefault = n == 6 || n == 24 || n == 25 || n == 26;
        EXPECT_EQ(b.defaultButton, noDefault ? mk::vbNo : mk::vbYes) << n;
        if (n == 19 || n == 20) {
            EXPECT_EQ(b.buttons, MsgButtons::YesNoCancel);
            EXPECT_EQ(b.escapeButton, mk::vbCancel);
        } else {
            EXPECT_EQ(b.buttons, MsgButtons::YesNo) << n;
            // 0 means that no button is tied to Escape: a plain Yes/No box has no Cancel to fall
            // back on.
            EXPECT_EQ(b.escapeButton, 0) << n;
        }
    }
    for (int n = 101; n <= 128; ++n) {
        const auto b = box(n);
        EXPECT_EQ(b.buttons, MsgButtons::Ok) << n;
        EXPECT_EQ(b.icon, MsgIcon::Critical) << n;
        EXPECT_EQ(b.defaultButton, mk::vbOK);
    }
    EXPECT_EQ(box(201).icon, MsgIcon::Exclamation);
    EXPECT_EQ(box(202).icon, MsgIcon::Exclamation);
    for (int n : {203, 204}) {
        EXPECT_EQ(box(n).buttons, MsgButtons::YesNo);
        EXPECT_EQ(box(n).defaultButton, mk::vbNo);
    }
    for (int n = 301; n <= 305; ++n)
        EXPECT_EQ(box(n).icon, MsgIcon::Information) << n;
    EXPECT_EQ(box(304).buttons, MsgButtons::OkCancel);
    EXPECT_EQ(box(304).escapeButton, mk::vbCancel);
}

TEST_F(MsgBoxTest, VariantsChosenByTheText)
{
    EXPECT_EQ(box(25).text, QStringLiteral("すべてのメッセージを消去してもいいですか？"));
    EXPECT_EQ(box(25, "12ch").text, QStringLiteral("[12ch]メッセージを消去してもいいですか？"));

    EXPECT_EQ(box(24, "5").text, QStringLiteral("このカードには[5]メッセージが録音されています。\n上書きしてもいいですか？"));
    EXPECT_TRUE(box(24).text.startsWith(QStringLiteral("このカードには、メッセージが録音されています。\n")));
    EXPECT_TRUE(box(24).text.contains(QStringLiteral("よろしいですか？\n\n　※カード内のメッセージを保存")));

    EXPECT_TRUE(box(26).text.startsWith(QStringLiteral("このフォルダには音声ファイルがあります。\n上書き")));
    EXPECT_TRUE(box(26, "/media/x").text.startsWith(QStringLiteral("'/media/x'\nには音声ファイルがあります。\n")));

    // Here the argument changes more than the wording. It replaces the second line and also lowers
    // the icon from Critical to Information, so the range test above sees Critical only because it
    // passes no argument.
    const auto b107 = box(107);
    EXPECT_EQ(b107.icon, MsgIcon::Critical);
    EXPECT_EQ(b107.text, QStringLiteral("転送できる回線がありません。\n回線設定で接続回線を確認してください。"));
    const auto b107p = box(107, QStringLiteral("次の手順に進んでください。"));
    EXPECT_EQ(b107p.icon, MsgIcon::Information);
    EXPECT_EQ(b107p.text, QStringLiteral("転送できる回線がありません。\n次の手順に進んでください。"));

    EXPECT_EQ(box(28).text, QStringLiteral("このフォルダには登録データファイルがあります。\n上書きしてもいいですか？\n"));
    EXPECT_EQ(box(28, "D:/x").text, QStringLiteral("'D:/x'\nには登録データファイルがあります。\n上書きしてもいいですか？\n"));

    EXPECT_EQ(box(118, "(13)").text, QStringLiteral("ファイル形式を認識できませんでした。(13)"));
    EXPECT_EQ(box(19, "内線").text, QStringLiteral("応答回線の登録値を '内線' の初期値に変更しますか？"));
}

TEST_F(MsgBoxTest, BareCarriageReturnIsALineBreak)
{
    EXPECT_EQ(box(4).text, QStringLiteral("同じ日付の登録があります。\n上書きしますか？"));
    EXPECT_EQ(box(201).text, QStringLiteral("プリンタ出力中にエラーが発生しました。\n印刷を中止します。"));
    // Three line breaks make four lines; a break lost or doubled in conversion would change the
    // count.
    EXPECT_EQ(box(17).text.count('\n'), 3);
    EXPECT_TRUE(box(17).text.contains(QStringLiteral("\n　※'**'はメッセージ番号です。\n")));
}

TEST_F(MsgBoxTest, ReturnsTheButtonAndLetsEventsRun)
{
    // Answers are used up in order: 304 takes Cancel and 2 takes No. Boxes 6 and 115 find the
    // queue empty and return their own defaults, No and OK.
    ui.answers = {mk::vbCancel, mk::vbNo};
    EXPECT_EQ(gfniMsgBox(304), mk::vbCancel);
    EXPECT_EQ(gfniMsgBox(2), mk::vbNo);
    EXPECT_EQ(gfniMsgBox(6), mk::vbNo);    // empty queue: the default button
    EXPECT_EQ(gfniMsgBox(115), mk::vbOK);
    EXPECT_EQ(ui.numbers(), (std::vector<int>{304, 2, 6, 115}));
    // One pump for each of the four boxes.
    EXPECT_EQ(ui.pumps, 4);
}

TEST_F(MsgBoxTest, FailureDetailUsesTheCatalogueCaption)
{
    // The failure's number and text become the second and third lines, below the heading of entry
    // 1000.
    gfniMsgBox(1000, {}, {3021, QStringLiteral("カレント レコードがありません。")});
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].text, QStringLiteral("エラー！\nNo.3021\nカレント レコードがありません。"));
    EXPECT_EQ(ui.shown[0].caption, kAppTitle);
    EXPECT_EQ(ui.shown[0].icon, MsgIcon::Critical);
}

TEST_F(MsgBoxTest, UnknownNumberEndsTheProgram)
{
    EXPECT_THROW(gfniMsgBox(999), mk::ProgramTerminated);
    // The box is recorded before the terminator throws, so it can still be examined after the
    // exception.
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].text, QStringLiteral("内部エラーが発生しました。"));

    // Debug mode adds a second box that names the function. The list is cleared first so that the
    // count covers this call alone.
    gfDebug = true;
    ui.shown.clear();
    EXPECT_THROW(gfniMsgBox(0), mk::ProgramTerminated);
    ASSERT_EQ(ui.shown.size(), 2u);
    EXPECT_EQ(ui.shown[1].text, QStringLiteral("エラー！\nメッセージ表示関数エラー（gfniMsgBox）"));

    // With a terminator that returns, the call comes back with 0, which is none of the buttons. 38
    // is the first number past the Yes/No range.
    mk::setTerminator([] {});
    EXPECT_EQ(gfniMsgBox(38), 0);
}

} // namespace
