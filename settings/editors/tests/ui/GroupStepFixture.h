#pragma once
// A new settings set with the editors registered and a main menu in front,
// for tests that open the group and step editor; the editors it opened go
// with the test.
#include "common/testing/TestApp.h"
#include "editors/tests/EditorFixture.h"
#include "editors/tests/ui/FormTestSupport.h"
#include "editors/ui/EditorScreens.h"
#include "editors/ui/frmGroupStep.h"
#include "screens/FormBase.h"
#include "store/ui/Fonts.h"

#include <QApplication>

#include <memory>

namespace mk::test {

class GroupStepFixture : public EditorFixture {
public:
    static void SetUpTestSuite()
    {
        ensureApp();
        registerFontSubstitutions();
        registerEditorScreens();
    }

protected:
    std::unique_ptr<Opener> menu = std::make_unique<Opener>(QStringLiteral("frmMenu"));

    void SetUp() override
    {
        EditorFixture::SetUp();
        setMainMenu(menu.get());
        menu->show();
    }
    void TearDown() override
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* f = qobject_cast<frmGroupStep*>(w))
                delete f;
        setMainMenu(nullptr);
        EditorFixture::TearDown();
    }
};

} // namespace mk::test
