#pragma once
// The card screen's places and the small helpers its parts share.
#include <QColor>
#include <QString>
#include <Qt>

class QTableWidgetItem;

namespace mk::card_layout {

constexpr int tw(int twips) { return twips / 15; }

// Layout of the screen, in pixels.
// The left column is wide enough for the longest one-line hint.
constexpr int kLeftX = 8, kLeftW = 358;
constexpr int kActionY = 58, kActionH = 214;
// The message frame has no border: its tab reaches further down.
constexpr int kMessageTabH = kActionH + 10;
constexpr int kRightX = 376, kRightW = 330;
constexpr int kNameY = 4, kNameH = 50;
constexpr int kGridY = kNameY + kNameH + tw(240);
constexpr int kRowH = tw(315);
constexpr int kButtonY = 424, kButtonW = tw(1095), kButtonH = tw(615);
constexpr int kBackX = kRightX + kRightW - kButtonW;
constexpr int kPictureY = 318;
// The card information frame: three headings over their values.
constexpr int kInfoH = 68;
// One tab of the strips above the operation frames.
constexpr int kTabSlot = (kLeftW + 2) / 4;

// The card data grid keeps each row's fldNo and fldType here.
constexpr int kNoRole = Qt::UserRole + 2;
constexpr int kTypeRole = Qt::UserRole + 3;

// Columns of the message grid.
enum MsgColumn : int { mcCh = 0, mcName = 1, mcItem = 2, mcTime = 3, mcData = 4, mcType = 5, mcText = 6 };

// A grid cell on white.
QTableWidgetItem* cell(const QString& text);

// The button text colour itself: the screen is disabled while it refreshes
// or runs an action, and its palette would then give the greyed variant.
QColor buttonTextColour();

} // namespace mk::card_layout
