#include "EditorScreens.h"

#include "FormBase.h"
#include "frmGroupStep.h"
#include "frmSetTel.h"

namespace mk {

void registerEditorScreens()
{
    registerScreen(QStringLiteral("frmGroupStep"), [](QWidget* objForm, const QVariantList& args) {
        auto* form = new frmGroupStep;
        form->msbShowForm(objForm, args.value(0).toInt());
    });
    registerScreen(QStringLiteral("frmSetTel"), [](QWidget* objForm, const QVariantList& args) {
        auto* form = new frmSetTel;
        form->msbShowForm(objForm, args.value(0).toInt());
    });
}

} // namespace mk
