/*
 * Puts three editor screens into the program's registry by name, each as a function that creates a
 * new form and shows it over the calling form with integers taken from the argument list.
 */
#include "editors/ui/EditorScreens.h"

#include "screens/FormBase.h"
#include "editors/ui/frmGroupStep.h"
#include "editors/ui/frmMessage.h"
#include "editors/ui/frmSetTel.h"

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
    // A missing argument arrives as 0, because value() gives an invalid variant past the list's
    // end.
    registerScreen(QStringLiteral("frmMessage"), [](QWidget* objForm, const QVariantList& args) {
        auto* form = new frmMessage;
        form->msbShowForm(objForm, args.value(0).toInt(), args.value(1).toInt());
    });
}

} // namespace mk
