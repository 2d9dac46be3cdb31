// The lists whose reports are not built yet print nothing.
#include "Reports.h"

namespace mk::print {

bool pfnfPrintMessage(Engine&, int) { return false; }
bool pfnfPrintCard(Engine&, bool) { return false; }
bool pfnfPrintGroup(Engine&, int, int, int, bool) { return false; }
bool pfnfPrintPattern(Engine&, int, int, bool) { return false; }
bool pfnfPrintSyukujitu(Engine&, bool) { return false; }
bool pfnfPrintYear(Engine&, int, int, bool) { return false; }
bool pfnfPrintPhone(Engine&, int, int, int) { return false; }
bool pfnfPrintSchedule(Engine&, int, int, int) { return false; }

} // namespace mk::print
