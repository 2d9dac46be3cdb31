/*
 * Gathers the registration calls of the schedule, card, editor, print and shell screens in one
 * function, which runProgram calls before it opens frmMenu by name.
 */
#include "shell/ui/ProgramScreens.h"

#include "card/ui/frmCard.h"
#include "editors/ui/EditorScreens.h"
#include "print/ui/frmPrinter.h"
#include "schedule/ui/ScheduleScreens.h"
#include "shell/ui/frmMenu.h"
#include "shell/ui/frmSetting.h"
#include "shell/ui/frmShowFlow.h"

namespace mk {

void registerProgramScreens()
{
    registerScheduleScreens();
    registerCardScreen();
    registerSettingScreen();
    registerEditorScreens();
    registerMainMenu();
    registerShowFlow();
    registerPrintDialog();
}

} // namespace mk
