#include "store/Globals.h"

#include "store/Background.h"
#include "store/Database.h"
#include "store/ProgramState.h"
#include "store/SettingState.h"

bool gfDebug = false;
bool gfService = false;
bool gfShowNumber = false;
bool gfDataChange = false;
bool gfCancel = false;
QString gsAppPath;

void gsbResetGlobals()
{
    // Work left running by the run before must not meet the next one.
    mk::waitForBackgroundWork();
    gfDebug = false;
    gfService = false;
    gfShowNumber = false;
    gfDataChange = false;
    gfCancel = false;
    gsAppPath.clear();
    gdbData.close();
    gsbResetSettingState();
    mk::resetProgramState();
}
