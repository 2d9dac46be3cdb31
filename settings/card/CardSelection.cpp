/*
 * Translates between the tabs and options of the card screen and its action codes, without keeping
 * any state between calls. openingFor turns an opener's number into the first tab and option, and
 * actionForOption goes the other way, from a selected option to the code. That code then picks the
 * picture, the grid rows, the caption and the help topic. The option numbers set in openingFor are
 * positions in the lists of actionForOption, so the two must be changed together. gridRowShown
 * works from actionPicture, so changing the lit icons of an action also changes its grid rows.
 */
#include "card/CardSelection.h"

#include "store/Numbers.h"

namespace mk::card {

using A = CardAction;

CardAction actionForOption(OptionGroup group, int index, bool msgData)
{
    // Options in the order the screen numbers them.
    auto pick = [index](std::initializer_list<CardAction> actions) {
        // The range check makes an index of -1, or one past the end, give None: Line has two
        // options, so index 2 is refused.
        return index >= 0 && index < int(actions.size()) ? actions.begin()[index] : A::None;
    };
    switch (group) {
    // The tick matters for the first option of this group alone; reading the data and the other
    // groups ignore it.
    case OptionGroup::Data: return pick({msgData ? A::WriteRegistMessages : A::WriteRegist, A::ReadRegist});
    case OptionGroup::Single: return pick({A::WriteOneMessage, A::EraseOneMessage});
    case OptionGroup::AllMessage: return pick({A::EraseAllMessages, A::ReadAllMessages, A::WriteAllMessages});
    // The copy options' indices do not follow their codes.
    case OptionGroup::AllData: return pick({A::Initialise, A::CopyCard, A::BackupCard, A::RestoreCard, A::EraseCard});
    case OptionGroup::Total: return pick({A::SaveTotal, A::ClearTotal});
    case OptionGroup::Operation: return pick({A::WriteOperation, A::ReadOperation, A::EraseOperation});
    case OptionGroup::Line: return pick({A::ReadLine, A::WriteLine});
    case OptionGroup::VerUp: return pick({A::WriteFirmware, A::EraseFirmware});
    }
    return A::None;
}

// WriteAllMessages, for example, opens the message tab alone, on page 1 with option 2 and the
// caption "14-7.カード". Codes without a case of their own, such as BackupCard or ClearTotal, open
// the general screen of the default branch.
CardOpening openingFor(int a)
{
    CardOpening s;
    // Clears the array before setting one entry, so exactly one tab is enabled. The index must
    // stay below kCardTabs.
    auto only = [&s](int tab) {
        s.enabled = {};
        s.enabled[size_t(tab)] = true;
        s.tab = tab;
    };
    auto number = [](const char* n) { return QStringLiteral("14-%1.カード").arg(QLatin1String(n)); };
    switch (CardAction(a)) {
    case A::WriteRegist: only(kTabRegist); s.group = OptionGroup::Data; s.option = 0; s.caption = number("2"); break;
    case A::ReadRegist: only(kTabRegist); s.group = OptionGroup::Data; s.option = 1; s.caption = number("3"); break;
    case A::WriteOneMessage: only(kTabMessage); s.group = OptionGroup::Single; s.option = 0; s.caption = number("4"); break;
    case A::EraseOneMessage: only(kTabMessage); s.group = OptionGroup::Single; s.option = 1; s.caption = number("5"); break;
    // The page has to go with the group: AllMessage sits on page 1, while the single-message cases
    // leave messagePage at 0.
    case A::WriteAllMessages:
        only(kTabMessage); s.group = OptionGroup::AllMessage; s.option = 2; s.messagePage = 1; s.caption = number("7");
        break;
    case A::ReadAllMessages:
        only(kTabMessage); s.group = OptionGroup::AllMessage; s.option = 1; s.messagePage = 1; s.caption = number("6");
        break;
    case A::Initialise: only(kTabAllData); s.group = OptionGroup::AllData; s.option = 0; s.caption = number("8"); break;
    case A::CopyCard: only(kTabAllData); s.group = OptionGroup::AllData; s.option = 1; s.caption = number("9"); break;
    case A::SaveTotal: only(kTabTotal); s.group = OptionGroup::Total; s.option = 0; s.caption = number("10"); break;
    // The test, line and firmware tabs are on the second strip, so their cases set strip to 1 as
    // well; the others keep the default 0.
    case A::WriteOperation:
        only(kTabOperation); s.strip = 1; s.group = OptionGroup::Operation; s.option = 0; s.caption = number("11");
        break;
    case A::ReadOperation:
        only(kTabOperation); s.strip = 1; s.group = OptionGroup::Operation; s.option = 1; s.caption = number("12");
        break;
    case A::ReadLine: only(kTabLine); s.strip = 1; s.group = OptionGroup::Line; s.option = 0; s.caption = number("13"); break;
    case A::WriteFirmware: only(kTabVerUp); s.strip = 1; s.group = OptionGroup::VerUp; s.option = 0; s.caption = number("14"); break;
    case A::EraseCard: only(kTabAllData); s.group = OptionGroup::AllData; s.option = 4; s.caption = number("15"); break;
    default:
        s.enabled = {};
        // The general screen enables the four tabs of the first strip and starts on the first
        // option of the registered data.
        for (int t : {kTabRegist, kTabMessage, kTabAllData, kTabTotal})
            s.enabled[size_t(t)] = true;
        s.tab = kTabRegist;
        s.group = OptionGroup::Data;
        s.option = 0;
        s.caption = number("1");
        break;
    }
    return s;
}

// An action without a case, None among them, keeps the defaults: no arrow and no icon lit.
ActionPicture actionPicture(CardAction action)
{
    ActionPicture p;
    auto lit = [&p](std::initializer_list<DataKind> kinds) {
        // lit has five places, 0 to 4, so dkFirmware (5) must not be passed here; the firmware
        // actions use the flag instead.
        for (DataKind k : kinds)
            p.lit[size_t(k)] = true;
    };
    switch (action) {
    case A::WriteRegist: p.arrow = Arrow::ToCard; lit({dkLine, dkRegist, dkSchedule}); break;
    case A::WriteRegistMessages: p.arrow = Arrow::ToCard; lit({dkLine, dkRegist, dkSchedule, dkMessage}); break;
    case A::ReadRegist: p.arrow = Arrow::ToComputer; lit({dkLine, dkRegist, dkSchedule}); break;
    case A::WriteOneMessage: case A::WriteAllMessages: p.arrow = Arrow::ToCard; lit({dkMessage}); break;
    case A::EraseOneMessage: case A::EraseAllMessages: p.arrow = Arrow::Erase; lit({dkMessage}); break;
    case A::ReadAllMessages: p.arrow = Arrow::ToComputer; lit({dkMessage}); break;
    case A::Initialise: case A::EraseCard: p.arrow = Arrow::Erase; lit({dkLine, dkRegist, dkSchedule, dkMessage, dkTotal}); break;
    case A::CopyCard: p.arrow = Arrow::CardToCard; lit({dkLine, dkRegist, dkSchedule, dkMessage, dkTotal}); break;
    case A::RestoreCard: p.arrow = Arrow::ToCard; lit({dkLine, dkRegist, dkSchedule, dkMessage, dkTotal}); break;
    case A::BackupCard: p.arrow = Arrow::ToComputer; lit({dkLine, dkRegist, dkSchedule, dkMessage, dkTotal}); break;
    case A::SaveTotal: p.arrow = Arrow::ToComputer; lit({dkTotal}); break;
    case A::ClearTotal: p.arrow = Arrow::Erase; lit({dkTotal}); break;
    // dkRegist is lit for the icon, but operationTest makes gridRowShown hide the type 2 rows and
    // show type 10 in their place.
    case A::WriteOperation: p.arrow = Arrow::ToCard; lit({dkLine, dkRegist, dkMessage}); p.operationTest = true; break;
    case A::ReadOperation: p.arrow = Arrow::ToComputer; lit({dkLine, dkRegist}); p.operationTest = true; break;
    case A::EraseOperation: p.arrow = Arrow::Erase; lit({dkRegist, dkMessage}); p.operationTest = true; break;
    case A::ReadLine: p.arrow = Arrow::ToComputer; lit({dkLine}); break;
    case A::WriteLine: p.arrow = Arrow::ToCard; lit({dkLine}); break;
    // The firmware icon stands in the messages' place, so that place is lit. The flag tells it
    // apart from a real message action, which keepsGrid would otherwise take it for.
    case A::WriteFirmware: p.arrow = Arrow::ToCard; lit({dkMessage}); p.firmware = true; break;
    case A::EraseFirmware: p.arrow = Arrow::Erase; lit({dkMessage}); p.firmware = true; break;
    default: break;
    }
    return p;
}

bool gridRowShown(int type, CardAction action, bool debug)
{
    const ActionPicture p = actionPicture(action);
    // These five actions light every data icon, so the picture alone cannot tell them from the
    // statistics actions. Type 6 rows need that difference: shown for SaveTotal, hidden for
    // CopyCard, though both light dkTotal.
    const bool wholeCard = action == A::Initialise || action == A::CopyCard || action == A::RestoreCard
                        || action == A::BackupCard || action == A::EraseCard;
    switch (type) {
    case 1: return p.lit[dkLine];
    case 2: return p.lit[dkRegist] && !p.operationTest;
    case 3: return p.lit[dkSchedule];
    case 5: return p.lit[dkTotal];
    case 6: return p.lit[dkTotal] && !wholeCard;
    case 10: return p.operationTest;
    // Type 11 rows appear in debug mode only, and then just for the installation test actions.
    case 11: return p.operationTest && debug;
    case 20: return p.firmware;
    // Message rows, type 4 in tblCard, end here too and are not shown by this filter.
    default: return false;
    }
}

// Both ways of writing the registered data share one text. None and the two single-message actions
// have no case and give an empty string.
QString actionCaption(CardAction action)
{
    switch (action) {
    case A::WriteRegist: case A::WriteRegistMessages: return QStringLiteral("登録データをカードに書き込む");
    case A::ReadRegist: return QStringLiteral("登録データをカードから読み込む");
    case A::WriteAllMessages: return QStringLiteral("すべてのメッセージをカードに書き込む");
    case A::ReadAllMessages: return QStringLiteral("すべてのメッセージをカードから読み込む");
    case A::EraseAllMessages: return QStringLiteral("すべてのメッセージを消去する");
    case A::Initialise: return QStringLiteral("すべてのデータを工場出荷時の状態にする");
    case A::CopyCard: return QStringLiteral("すべてのデータを別のカードにコピーする");
    case A::RestoreCard: return QStringLiteral("すべてのデータをパソコンからカードにコピーする");
    case A::BackupCard: return QStringLiteral("すべてのデータをカードからパソコンにコピーする");
    case A::SaveTotal: return QStringLiteral("すべての集計データをファイルに保存する");
    case A::ClearTotal: return QStringLiteral("すべての集計データをクリア（消去）する");
    case A::WriteOperation: return QStringLiteral("回線設定、工事試験設定をカードに書き込む");
    case A::ReadOperation: return QStringLiteral("回線設定、工事試験設定をカードから読み込む");
    case A::EraseOperation: return QStringLiteral("工事試験設定を消去する");
    case A::ReadLine: return QStringLiteral("回線設定をカードから読み込む");
    case A::WriteLine: return QStringLiteral("回線設定をカードに書き込む");
    case A::WriteFirmware: return QStringLiteral("バージョンアップするデータを書き込む");
    case A::EraseFirmware: return QStringLiteral("バージョンアップするデータを消去する");
    case A::EraseCard: return QStringLiteral("すべてのデータを消去する");
    default: return {};
    }
}

int helpTopicFor(CardAction action)
{
    // The ranges below rest on the numeric values of CardAction, so renumbering the enum would
    // silently move actions to another topic.
    const int code = int(action);
    if (code >= 0 && code <= 3)
        return helptopic::CardData;
    if (code >= 4 && code <= 8)
        return helptopic::CardMessages;
    // EraseCard belongs with the copy actions and is tested by name beside their range.
    if ((code >= 9 && code <= 12) || action == A::EraseCard)
        return helptopic::CardCopy;
    // Actions 13 and 14 lie between the ranges and are matched by name.
    if (action == A::SaveTotal || action == A::ClearTotal)
        return helptopic::CardStatistics;
    if (code >= 15 && code <= 17)
        return helptopic::CardTestSettings;
    if (action == A::ReadLine || action == A::WriteLine)
        return helptopic::CardLineSettings;
    if (action == A::WriteFirmware || action == A::EraseFirmware)
        return helptopic::CardFirmware;
    // A code that none of the tests covers still gets a topic, the general one.
    return helptopic::Program;
}

} // namespace mk::card
