#include "CardSelection.h"

namespace mk::card {

int actionForOption(OptionGroup group, int index, bool msgData)
{
    switch (group) {
    case OptionGroup::Data:
        return index == 0 ? (msgData ? 2 : 1) : index == 1 ? 3 : 0;
    case OptionGroup::Single:
        return index == 0 ? 4 : index == 1 ? 5 : 0;
    case OptionGroup::AllMessage:
        return index == 2 ? 6 : index == 1 ? 7 : index == 0 ? 8 : 0;
    case OptionGroup::AllData: {
        // The copy options' indices do not follow their codes.
        static constexpr int codes[] = {9, 10, 12, 11, 22};
        return index >= 0 && index < 5 ? codes[index] : 0;
    }
    case OptionGroup::Total:
        return index == 0 ? 13 : index == 1 ? 14 : 0;
    case OptionGroup::Operation:
        return index == 0 ? 15 : index == 1 ? 16 : index == 2 ? 17 : 0;
    case OptionGroup::Line:
        return index == 0 ? 18 : index == 1 ? 19 : 0;
    case OptionGroup::VerUp:
        return index == 0 ? 20 : index == 1 ? 21 : 0;
    }
    return 0;
}

CardOpening openingFor(int a)
{
    CardOpening s;
    auto only = [&s](int tab) {
        s.enabled = {};
        s.enabled[size_t(tab)] = true;
        s.tab = tab;
    };
    auto number = [](const char* n) { return QStringLiteral("14-%1.カード").arg(QLatin1String(n)); };
    switch (a) {
    case 1: only(kTabRegist); s.group = OptionGroup::Data; s.option = 0; s.caption = number("2"); break;
    case 3: only(kTabRegist); s.group = OptionGroup::Data; s.option = 1; s.caption = number("3"); break;
    case 4: only(kTabMessage); s.group = OptionGroup::Single; s.option = 0; s.caption = number("4"); break;
    case 5: only(kTabMessage); s.group = OptionGroup::Single; s.option = 1; s.caption = number("5"); break;
    case 6:
        only(kTabMessage); s.group = OptionGroup::AllMessage; s.option = 2; s.messagePage = 1; s.caption = number("7");
        break;
    case 7:
        only(kTabMessage); s.group = OptionGroup::AllMessage; s.option = 1; s.messagePage = 1; s.caption = number("6");
        break;
    case 9: only(kTabAllData); s.group = OptionGroup::AllData; s.option = 0; s.caption = number("8"); break;
    case 10: only(kTabAllData); s.group = OptionGroup::AllData; s.option = 1; s.caption = number("9"); break;
    case 13: only(kTabTotal); s.group = OptionGroup::Total; s.option = 0; s.caption = number("10"); break;
    case 15:
        only(kTabOperation); s.strip = 1; s.group = OptionGroup::Operation; s.option = 0; s.caption = number("11");
        break;
    case 16:
        only(kTabOperation); s.strip = 1; s.group = OptionGroup::Operation; s.option = 1; s.caption = number("12");
        break;
    case 18: only(kTabLine); s.strip = 1; s.group = OptionGroup::Line; s.option = 0; s.caption = number("13"); break;
    case 20: only(kTabVerUp); s.strip = 1; s.group = OptionGroup::VerUp; s.option = 0; s.caption = number("14"); break;
    case 22: only(kTabAllData); s.group = OptionGroup::AllData; s.option = 4; s.caption = number("15"); break;
    default:
        s.enabled = {};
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

ActionPicture actionPicture(int code)
{
    ActionPicture p;
    auto lit = [&p](std::initializer_list<DataKind> kinds) {
        for (DataKind k : kinds)
            p.lit[size_t(k)] = true;
    };
    switch (code) {
    case 1: p.arrow = Arrow::ToCard; lit({dkLine, dkRegist, dkSchedule}); break;
    case 2: p.arrow = Arrow::ToCard; lit({dkLine, dkRegist, dkSchedule, dkMessage}); break;
    case 3: p.arrow = Arrow::ToComputer; lit({dkLine, dkRegist, dkSchedule}); break;
    case 4: case 6: p.arrow = Arrow::ToCard; lit({dkMessage}); break;
    case 5: case 8: p.arrow = Arrow::Erase; lit({dkMessage}); break;
    case 7: p.arrow = Arrow::ToComputer; lit({dkMessage}); break;
    case 9: case 22: p.arrow = Arrow::Erase; lit({dkLine, dkRegist, dkSchedule, dkMessage, dkTotal}); break;
    case 10: p.arrow = Arrow::CardToCard; lit({dkLine, dkRegist, dkSchedule, dkMessage, dkTotal}); break;
    case 11: p.arrow = Arrow::ToCard; lit({dkLine, dkRegist, dkSchedule, dkMessage, dkTotal}); break;
    case 12: p.arrow = Arrow::ToComputer; lit({dkLine, dkRegist, dkSchedule, dkMessage, dkTotal}); break;
    case 13: p.arrow = Arrow::ToComputer; lit({dkTotal}); break;
    case 14: p.arrow = Arrow::Erase; lit({dkTotal}); break;
    case 15: p.arrow = Arrow::ToCard; lit({dkLine, dkRegist, dkMessage}); p.operationTest = true; break;
    case 16: p.arrow = Arrow::ToComputer; lit({dkLine, dkRegist}); p.operationTest = true; break;
    case 17: p.arrow = Arrow::Erase; lit({dkRegist, dkMessage}); p.operationTest = true; break;
    case 18: p.arrow = Arrow::ToComputer; lit({dkLine}); break;
    case 19: p.arrow = Arrow::ToCard; lit({dkLine}); break;
    case 20: p.arrow = Arrow::ToCard; lit({dkMessage}); p.firmware = true; break;
    case 21: p.arrow = Arrow::Erase; lit({dkMessage}); p.firmware = true; break;
    default: break;
    }
    return p;
}

bool gridRowShown(int type, int code, bool debug)
{
    const ActionPicture p = actionPicture(code);
    switch (type) {
    case 1: return p.lit[dkLine];
    case 2: return p.lit[dkRegist] && !p.operationTest;
    case 3: return p.lit[dkSchedule];
    case 5: return p.lit[dkTotal];
    case 6: return p.lit[dkTotal] && code != 9 && code != 10 && code != 11 && code != 12 && code != 22;
    case 10: return p.operationTest;
    case 11: return p.operationTest && debug;
    case 20: return p.firmware;
    default: return false;
    }
}

QString actionCaption(int code)
{
    switch (code) {
    case 1: case 2: return QStringLiteral("登録データをカードに書き込む");
    case 3: return QStringLiteral("登録データをカードから読み込む");
    case 6: return QStringLiteral("すべてのメッセージをカードに書き込む");
    case 7: return QStringLiteral("すべてのメッセージをカードから読み込む");
    case 8: return QStringLiteral("すべてのメッセージを消去する");
    case 9: return QStringLiteral("すべてのデータを工場出荷時の状態にする");
    case 10: return QStringLiteral("すべてのデータを別のカードにコピーする");
    case 11: return QStringLiteral("すべてのデータをパソコンからカードにコピーする");
    case 12: return QStringLiteral("すべてのデータをカードからパソコンにコピーする");
    case 13: return QStringLiteral("すべての集計データをファイルに保存する");
    case 14: return QStringLiteral("すべての集計データをクリア（消去）する");
    case 15: return QStringLiteral("回線設定、工事試験設定をカードに書き込む");
    case 16: return QStringLiteral("回線設定、工事試験設定をカードから読み込む");
    case 17: return QStringLiteral("工事試験設定を消去する");
    case 18: return QStringLiteral("回線設定をカードから読み込む");
    case 19: return QStringLiteral("回線設定をカードに書き込む");
    case 20: return QStringLiteral("バージョンアップするデータを書き込む");
    case 21: return QStringLiteral("バージョンアップするデータを消去する");
    case 22: return QStringLiteral("すべてのデータを消去する");
    default: return {};
    }
}

int helpTopicFor(int code)
{
    if (code >= 0 && code <= 3)
        return 27;
    if (code >= 4 && code <= 8)
        return 26;
    if ((code >= 9 && code <= 12) || code == 22)
        return 25;
    if (code == 13 || code == 14)
        return 28;
    if (code >= 15 && code <= 17)
        return 31;
    if (code == 18 || code == 19)
        return 36;
    if (code == 20 || code == 21)
        return 21;
    return 37;
}

} // namespace mk::card
