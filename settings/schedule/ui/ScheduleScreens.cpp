/*
 * Fills the screen registry with one factory per schedule screen, stored under the screen's name.
 * A factory gets the opener and a list of arguments, and unpacks the arguments by position. The
 * two dialogs live on the stack and are gone when their factory returns; the other screens are
 * created on the heap and stay open after it.
 */
#include "schedule/ui/ScheduleScreens.h"

#include "screens/FormBase.h"
#include "schedule/ui/frmPattern.h"
#include "schedule/ui/frmPatternCopy.h"
#include "schedule/ui/frmSchedule.h"
#include "schedule/ui/frmSyukujitu.h"
#include "schedule/ui/frmYear.h"

namespace mk {

void registerScheduleScreens()
{
    // Modal: the opener hears through its msbBackForm whether registrations
    // were deleted (1) or not (0).
    registerScreen(QStringLiteral("frmYear"), [](QWidget* objForm, const QVariantList& args) {
        // Kept outside the inner block so that the dialog is already destroyed when the opener is
        // told the result.
        bool changed = false;
        {
            frmYear dlg(objForm ? objForm->window() : nullptr);
            if (objForm)
                dlg.setLoadNotice(objForm->findChild<QWidget*>(QStringLiteral("lblLoadMessage")));
            changed = dlg.mfnfShowForm(static_cast<std::int16_t>(args.value(0).toInt()),
                                       static_cast<std::int16_t>(args.value(1).toInt()), args.value(2).toString());
        }
        // The cast gives null for a missing opener or one that is not a FormBase, and then nobody
        // is notified.
        if (auto* back = qobject_cast<FormBase*>(objForm))
            back->msbBackForm(QStringLiteral("frmYear"), changed ? 1 : 0);
    });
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
        // A missing argument reads as 0, which frmPattern refuses with a beep before closing
        // itself.
        f->msbShowForm(objForm, args.value(0).toInt(), args.value(1).toString());
    });
}

} // namespace mk
