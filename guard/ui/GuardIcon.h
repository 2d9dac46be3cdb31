#pragma once
#include <QIcon>

namespace mk {
// The guard's icon (a crescent moon barred in red: "no sleep"), drawn in code
// at 16 and 32 pixels.
QIcon guardIcon();
}
