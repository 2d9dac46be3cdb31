// The lists whose reports are not built yet print nothing.
#include "Reports.h"

namespace mk::print {

bool pfnfPrintCard(Engine&, bool) { return false; }
bool pfnfPrintGroup(Engine&, int, int, int, bool) { return false; }
bool pfnfPrintSchedule(Engine&, int, int, int) { return false; }

} // namespace mk::print
