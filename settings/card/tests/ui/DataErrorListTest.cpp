// The list window of the data check: 続行 only without warnings, sorting.
#include "store/Globals.h"
#include "store/testing/ScriptedUiPort.h"
#include "common/testing/TestApp.h"
#include "card/ui/frmDataError.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace mk::card;

namespace {

// Qt widgets need an application object before they are made, so the suite makes it once. The
// globals are reset before each test.
struct DataErrorList : ::testing::Test {
    static void SetUpTestSuite() { mk::test::ensureApp(); }
    mk::ScriptedUiPort port;
    void SetUp() override { gsbResetGlobals(); }
};

// Both findings are of kind kCaution, which does not block going on. The tests copy the list and
// append a kWarning row to get the blocked case.
const std::vector<Finding> kCautions = {{QStringLiteral("メッセージ"), QStringLiteral("Ｂメッセージの音声ファイルがありません。"), kCaution},
                                        {QStringLiteral("年間タイマー"), QStringLiteral("Ａは内容が登録されていません。"), kCaution}};

// Runs the window and presses `button` ("cmdNext", "cmdBack") once it shows.
int runAndPress(const std::vector<Finding>& findings, const char* button, bool* nextEnabled = nullptr)
{
    // The call below returns only after the window closes, so the press is queued first and runs
    // in the window's own event loop.
    QTimer::singleShot(0, [=] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* list = qobject_cast<mk::frmDataError*>(w)) {
                // Read before the click, which may close the window.
                if (nextEnabled)
                    *nextEnabled = list->cmdNext->isEnabled();
                list->findChild<QPushButton*>(QLatin1String(button))->click();
                // A disabled button ignores click(), so the window would stay open and the test
                // would hang; reject() ends it.
                if (list->isVisible())
                    list->reject();
            }
    });
    return mk::gfnlShowDataErrors(findings, CheckMode::Registered, nullptr);
}

} // namespace

TEST_F(DataErrorList, GoOnOnlyWithoutWarnings)
{
    bool next = false;
    // A result of 0 means go on and 1 means go back, and gfCancel follows it.
    EXPECT_EQ(runAndPress(kCautions, "cmdNext", &next), 0);
    EXPECT_TRUE(next);
    EXPECT_FALSE(gfCancel);
    EXPECT_EQ(runAndPress(kCautions, "cmdBack"), 1);
    EXPECT_TRUE(gfCancel);

    auto withWarning = kCautions;
    withWarning.push_back({QStringLiteral("応答モード"), QStringLiteral("使用する応答モードが１つも選択されていません。"), kWarning});
    // The ignored click leaves the window open, so this 1 comes from the helper's reject().
    EXPECT_EQ(runAndPress(withWarning, "cmdNext", &next), 1) << "続行 does nothing while a warning is listed";
    EXPECT_FALSE(next);
}

TEST_F(DataErrorList, RowsHintAndSorting)
{
    mk::frmDataError list;
    auto findings = kCautions;
    findings.push_back({QStringLiteral("工事試験"), QStringLiteral("工事試験の転送先登録がありません。"), kWarning});
    list.psbSetFindings(findings, CheckMode::Operation);
    ASSERT_EQ(list.lvwError->topLevelItemCount(), 3);
    EXPECT_EQ(list.lvwError->topLevelItem(2)->text(2), QStringLiteral("警告"));
    // One of the three rows is a warning, so the count reads 1.
    EXPECT_EQ(list.lblWorning->text(), QStringLiteral("1"));
    EXPECT_TRUE(list.lblHint->text().endsWith(QStringLiteral("工事試験設定データをカードに書き込めません｡")));
    EXPECT_EQ(list.windowTitle(), QStringLiteral("エラー一覧"));

    auto firstColumn = [&] {
        QStringList c;
        for (int i = 0; i < list.lvwError->topLevelItemCount(); ++i)
            c << list.lvwError->topLevelItem(i)->text(0);
        return c;
    };
    list.columnClick(0);  // the key already: descending
    EXPECT_EQ(list.sortOrder(), Qt::DescendingOrder);
    QStringList desc = firstColumn();
    list.columnClick(0);
    EXPECT_EQ(list.sortOrder(), Qt::AscendingOrder);
    QStringList asc = firstColumn();
    // Comparing with the reversed list checks the sorting without fixing how Japanese text
    // collates. The three names differ, so no tie can upset the reversal.
    std::reverse(desc.begin(), desc.end());
    EXPECT_EQ(asc, desc);
    list.columnClick(1);
    EXPECT_EQ(list.sortColumn(), 1);
    EXPECT_EQ(list.sortOrder(), Qt::AscendingOrder);
}
