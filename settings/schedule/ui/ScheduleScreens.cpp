#include "ScheduleScreens.h"

#include "FormBase.h"
#include "frmPattern.h"
#include "frmPatternCopy.h"

namespace mk {

void registerScheduleScreens()
{
    registerScreen(QStringLiteral("frmPatternCopy"), [](QWidget* objForm, const QVariantList& args) {
        auto* f = new frmPatternCopy;
        f->msbShowForm(objForm, args.value(0).toInt());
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
