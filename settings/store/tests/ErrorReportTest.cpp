/*
 * Checks which message boxes gsbErrorMsg shows, and whether it ends the program, for each mix of
 * text, fatal flag and debug mode. The fixture swaps the program's end for a counter plus a thrown
 * ProgramTerminated, so a fatal call comes back to the test as an exception, and the boxes are
 * read from the scripted UI port. The last test stays outside the fixture and lets the real end
 * happen in a child process.
 */
#include "store/ErrorReport.h"
#include "store/Globals.h"
#include "store/testing/ScriptedUiPort.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

struct ErrorReportTest : ::testing::Test {
    mk::ScriptedUiPort ui;
    int ends = 0;
    void SetUp() override
    {
        gsbResetGlobals();
        // Must follow the reset, which puts the immediate end back and would drop this handler.
        mk::setTerminator([this] {
            ++ends;
            throw mk::ProgramTerminated();
        });
    }
    void TearDown() override { mk::setTerminator(nullptr); }
};

struct Case {
    const char* name;
    bool withText;
    bool fatal;
    bool debug;
    std::vector<QString> boxes;  // first line of each box shown
};

TEST_F(ErrorReportTest, DecisionTable)
{
    const std::vector<Case> cases = {
        {"non-fatal text, normal", true, false, false, {}},
        {"non-fatal text, debug", true, false, true, {"エラー！"}},
        {"fatal text, normal", true, true, false, {"内部エラーが発生しました。"}},
        {"fatal text, debug", true, true, true, {"内部エラーが発生しました。", "エラー！"}},
        {"non-fatal failure, normal", false, false, false, {}},
        {"non-fatal failure, debug", false, false, true, {"重大なエラー！"}},
        {"fatal failure, normal", false, true, false, {"重大なエラー！"}},
        {"fatal failure, debug", false, true, true, {"重大なエラー！"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // All rows share one fixture, so boxes and ends left from the row before would be counted
        // again.
        ui.shown.clear();
        ends = 0;
        gfDebug = c.debug;
        // The same failure, number 13, is passed in every row; only a null text makes it the thing
        // reported.
        const QString text = c.withText ? QStringLiteral("tblSetting に 3 がない") : QString();
        auto call = [&] { gsbErrorMsg(text, c.fatal, {13, QStringLiteral("型が一致しません。")}); };
        if (c.fatal)
            EXPECT_THROW(call(), mk::ProgramTerminated);
        else
            EXPECT_NO_THROW(call());
        EXPECT_EQ(ends, c.fatal ? 1 : 0);
        // ASSERT rather than EXPECT, because the loop below indexes shown by the expected size.
        ASSERT_EQ(ui.shown.size(), c.boxes.size());
        for (size_t i = 0; i < c.boxes.size(); ++i)
            EXPECT_EQ(ui.shown[i].text.section('\n', 0, 0), c.boxes[i]);
    }
}

TEST_F(ErrorReportTest, FailureBoxNamesNumberAndDebugCaption)
{
    EXPECT_THROW(gsbErrorMsg({}, true, {53, QStringLiteral("ファイルが見つかりません。")}), mk::ProgramTerminated);
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].text, QStringLiteral("重大なエラー！\nNo.53\nファイルが見つかりません。"));
    EXPECT_EQ(ui.shown[0].caption, kAppTitle + QStringLiteral(" デバッグ"));
    EXPECT_EQ(ui.shown[0].icon, mk::MsgIcon::Critical);
}

// A test's stand-in goes with a reset: the fatal end is immediate again.
TEST(ErrorReportResetTest, AResetBringsBackTheImmediateEnd)
{
    EXPECT_EXIT(
        {
            mk::setTerminator([] {});
            gsbResetGlobals();
            mk::terminateProgram();
            std::exit(0);
        },
        ::testing::ExitedWithCode(EXIT_FAILURE), "");
}

} // namespace
