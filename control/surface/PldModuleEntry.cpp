// Entry of the control library for a program that loads it when first
// needed rather than linking it (see PldControl.h).
#include "surface/GuardLauncher.h"
#include "surface/Pld_MkEnl.h"

extern "C" __attribute__((visibility("default"))) mk::PldControl* mkCreatePldControl(QObject* parent)
{
    return new mk::Pld_MkEnl(parent);
}

// The program's end on a termination signal, which leaves the controls in
// place: the guard a control started goes with the program all the same.
extern "C" __attribute__((visibility("default"))) void mkEndStandbyGuardOnExit()
{
    mk::endStandbyGuardOnExit();
}
