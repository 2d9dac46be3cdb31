#pragma once
// The card screen's choice of action: which tab, option and caption an opener's
// action code opens, which code a tab's option gives, and what the action
// picture and the card data grid show for a code. Pure tables.
#include "card/CardAction.h"

#include <QString>

#include <array>

namespace mk::card {

// Tabs by index (optCard_0 .. optCard_6).
enum CardTab : int {
    kTabRegist = 0,    // 登録データ
    kTabMessage = 1,   // メッセージ
    kTabAllData = 2,   // コピー／初期化
    kTabTotal = 3,     // 集計データ
    kTabOperation = 4, // 工事試験設定
    kTabLine = 5,      // 回線設定
    kTabVerUp = 6,     // ファームウェア
};
inline constexpr int kCardTabs = 7;

// Where a tab's options sit: the option group of each tab (page 0 and 1 of
// the message tab are groups of their own).
enum class OptionGroup { Data, Single, AllMessage, AllData, Total, Operation, Line, VerUp };

// The action an option of a group gives (option index as the screen
// numbers them). msgData: "割り付けした音声ファイルも書き込む" ticked. None
// for an index the group does not have.
CardAction actionForOption(OptionGroup group, int index, bool msgData);

// What msbShowForm opens for the opener's action code (any number).
struct CardOpening {
    int strip = 0;                      // tab strip shown (picCard_0 / picCard_1)
    int tab = kTabRegist;                // tab selected
    std::array<bool, kCardTabs> enabled{};  // tabs enabled outside debug mode
    OptionGroup group = OptionGroup::Data;
    int option = 0;                     // option selected in that group
    int messagePage = 0;                // page of the message tab
    QString caption;                    // with screen numbers ("14-2.カード")
};
CardOpening openingFor(int lCardAction);

// The action picture.
enum class Arrow { None, ToCard, ToComputer, CardToCard, Erase };
// The data icons; the firmware icon takes the messages' place.
enum DataKind : int { dkLine = 0, dkRegist = 1, dkSchedule = 2, dkMessage = 3, dkTotal = 4, dkFirmware = 5 };
struct ActionPicture {
    Arrow arrow = Arrow::None;
    std::array<bool, 5> lit{};  // by DataKind
    bool firmware = false;      // the firmware icon in the messages' place
    bool operationTest = false; // installation test: changes the grid filter
    // The grid keeps its rows (message actions and unknown codes).
    bool keepsGrid() const { return !lit[dkLine] && !lit[dkRegist] && !lit[dkSchedule] && !lit[dkTotal] && !firmware; }
};
ActionPicture actionPicture(CardAction action);

// Whether a card data grid row of fldType `type` is shown for `action`.
bool gridRowShown(int type, CardAction action, bool debug);

// The help topic of the card screen for an action (None too).
int helpTopicFor(CardAction action);

// The option caption of an action (the texts of the screen's options).
QString actionCaption(CardAction action);

} // namespace mk::card
