// A flow chart's boxes open the group and step editor on their group, and
// its return enables the chart again.
#include "editors/tests/EditorFixture.h"
#include "editors/tests/ui/FormTestSupport.h"
#include "editors/ui/EditorScreens.h"
#include "editors/ui/frmGroupStep.h"
#include "screens/FormBase.h"
#include "shell/ui/frmShowFlow.h"
#include "store/ui/Fonts.h"
#include "common/testing/TestApp.h"

#include <QApplication>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

struct FlowToGroupStepTest : mk::test::EditorFixture {
    static void SetUpTestSuite()
    {
        mk::test::ensureApp();
        mk::registerFontSubstitutions();
        mk::registerEditorScreens();
    }
    std::unique_ptr<mk::test::Opener> menu = std::make_unique<mk::test::Opener>(QStringLiteral("frmMenu"));

    void SetUp() override
    {
        EditorFixture::SetUp();
        mk::setMainMenu(menu.get());
        menu->show();
    }
    void TearDown() override
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* f = qobject_cast<mk::frmGroupStep*>(w))
                delete f;
        mk::setMainMenu(nullptr);
        EditorFixture::TearDown();
    }
};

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
