// The program's side of the control library: loaded at the first control
// made, so that Qt Network, libusb and the rest behind the control stay out
// of the program's start-up.
#include "common/ModuleLoader.h"
#include "surface/loader/PldControl.h"

namespace mk {

namespace {

using Create = PldControl* (*)(QObject*);
using EndGuard = void (*)();

// Process-wide, as the loaded library is: set once it has been loaded, so
// that the end on a signal never loads it just to find no guard.
EndGuard g_endGuard = nullptr;

Create entry(QString* why)
{
    std::string reason;
    const auto create = reinterpret_cast<Create>(loadModuleEntry(kPldControlLibrary, "mkCreatePldControl", &reason));
    if (!create && why)
        *why = QString::fromLocal8Bit(reason);
    if (create && !g_endGuard)
        g_endGuard = reinterpret_cast<EndGuard>(loadModuleEntry(kPldControlLibrary, "mkEndStandbyGuardOnExit"));
    return create;
}

} // namespace

bool loadPldControl(QString* why) { return entry(why) != nullptr; }

PldControl* createPldControl(QObject* parent, QString* why)
{
    const Create create = entry(why);
    return create ? create(parent) : nullptr;
}

void endPldStandbyGuard()
{
    if (g_endGuard)
        g_endGuard();
}

} // namespace mk
