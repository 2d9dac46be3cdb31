#include "ScheduleScreens.h"

#include "FormBase.h"
#include "frmPattern.h"
#include "frmPatternCopy.h"
#include "frmSchedule.h"
#include "frmSyukujitu.h"

namespace mk {

void registerScheduleScreens()
{
    // Modal: returns when the dialog closes.
    registerScreen(QStringLiteral("frmSyukujitu"), [](QWidget* objForm, const QVariantList&) {
        frmSyukujitu dlg(objForm ? objForm->window() : nullptr);
        dlg.exec();
    });
    registerScreen(QStringLiteral("frmPatternCopy"), [](QWidget* objForm, const QVariantList& args) {
        auto* f = new frmPatternCopy;
        f->msbShowForm(objForm, args.value(0).toInt());
    });
    registerScreen(QStringLiteral("frmSchedule"), [](QWidget* objForm, const QVariantList& args) {
        auto* f = new frmSchedule;
        f->msbShowForm(objForm, args.value(0).toDateTime());
    });
    registerScreen(QStringLiteral("frmPattern"), [](QWidget* objForm, const QVariantList& args) {
        auto* f = new frmPattern;
        f->msbShowForm(objForm, args.value(0).toInt(), args.value(1).toString());
    });
}

namespace {
const bool g_registered = [] {
    registerScheduleScreens();
    return true;
}();
} // namespace

} // namespace mk
