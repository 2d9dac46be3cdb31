#pragma once
// Starting and ending the standby guard DozeGard for the control.
#include <QString>

namespace mk {

// DozeGard is looked for in the bin folder beside the folder this library
// lives in: <prefix>/bin/DozeGard for <prefix>/lib/libPld_MkEnl.so, which is
// the layout of both the build tree and the install tree.
QString guardProgramPath();

// Starts the guard and holds nothing of it; a guard already running stays
// the only one (it refuses a second copy itself).
void startStandbyGuard();
// Ends this user's guard; returns within a few seconds whatever happens.
void endStandbyGuard();
// For a program that ends without its controls going away (a termination
// signal): ends the guard when a control of this process wants one.
void endStandbyGuardOnExit();

} // namespace mk
