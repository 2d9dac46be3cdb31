// A flow chart's boxes open the group and step editor on their group, and
// its return enables the chart again.
#include "editors/tests/ui/GroupStepFixture.h"
#include "editors/ui/frmGroupStep.h"
#include "screens/FormBase.h"
#include "shell/ui/frmShowFlow.h"

#include <QApplication>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

// Takes one flow chart per table row through the same round: shown from the menu, one box clicked,
// the editor it opens checked for group and opener, then left by its return button, which must
// enable the chart again. The fixture supplies the menu, and the chart is deleted before the next
// row.
struct FlowToGroupStepTest : mk::test::GroupStepFixture {};

TEST_F(FlowToGroupStepTest, TheFlowChartsBoxesOpenItAndItsReturnRedrawsThem)
{
    struct Case {
        int flowMode;
        const char* box;
        int group;
    } cases[] = {{1, "cmdAnsTrans_1", 1}, {2, "cmdAnsTree_3", 101}, {5, "cmdOperation_1", 50}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box);
        auto* chart = new mk::frmShowFlow;
        chart->formLoad();
        chart->msbShowForm(menu.get(), c.flowMode);
        QPushButton* box = chart->button(QString::fromLatin1(c.box));
        ASSERT_TRUE(box);
        box->click();
        mk::frmGroupStep* f = nullptr;
        // An editor already closing can still be in this list, so it is passed over and an earlier
        // row's is not taken.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* g = qobject_cast<mk::frmGroupStep*>(w); g && !g->isUnloading())
                f = g;
        ASSERT_TRUE(f);
        EXPECT_EQ(f->selection().groupNo(), c.group);
        EXPECT_EQ(f->Tag, QStringLiteral("frmShowFlow"));
        f->cmdBack->click();
        EXPECT_TRUE(chart->isEnabled());
        delete chart;
    }
}

} // namespace
