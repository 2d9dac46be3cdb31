#include "store/UiPort.h"

namespace mk {
namespace {
QuietUiPort g_quiet;
// Process-wide, outside ProgramState: the port is installed by whoever owns
// it (the program's main, a test's ScriptedUiPort) and taken down by that
// owner, so a reset of the program's state must not drop it under them.
UiPort* g_port = &g_quiet;
}

int escapeAnswer(const MsgBoxRequest& box)
{
    switch (box.buttons) {
    case MsgButtons::Ok: return vbOK;
    case MsgButtons::OkCancel:
    case MsgButtons::YesNoCancel: return vbCancel;
    case MsgButtons::YesNo: return box.escapeButton;
    }
    return 0;
}

UiPort& ui() { return *g_port; }

void setUiPort(UiPort* port) { g_port = port ? port : &g_quiet; }

} // namespace mk
