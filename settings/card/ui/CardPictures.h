#pragma once
// The pictures of the card screen's action picture: card, computer, waste
// bin, the four arrows and the six data icons (lit and dark).
#include "card/CardSelection.h"

#include <QPixmap>

namespace mk::card {

QPixmap cardPicture();
QPixmap computerPicture();
QPixmap trashPicture();
QPixmap arrowPicture(Arrow arrow);
QPixmap dataIcon(DataKind kind, bool lit);

} // namespace mk::card
