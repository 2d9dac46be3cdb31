#pragma once
#include <QIcon>

namespace mk {
// The control's icon (a memory card over a USB plug), drawn in code.
QIcon pldIcon();
}
