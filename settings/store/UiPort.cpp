#include "store/UiPort.h"

namespace mk {
namespace {
QuietUiPort g_quiet;
UiPort* g_port = &g_quiet;
}

UiPort& ui() { return *g_port; }

void setUiPort(UiPort* port) { g_port = port ? port : &g_quiet; }

} // namespace mk
