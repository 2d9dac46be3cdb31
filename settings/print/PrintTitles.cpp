/*
 * Turns a print mode and its number into the Japanese title of the list, and tells which mode
 * numbers count as printable. The two functions are independent: a mode can pass isPrintableMode
 * and still have an empty title. For groups, patterns and messages the number narrows the title,
 * and the names of single patterns come from gfnsGetPatternName. The settings list takes its
 * section titles from here too, with the section type plus 2 as the mode.
 */
#include "print/PrintTitles.h"

#include "store/Numbers.h"
#include "store/Vocabulary.h"
#include "store/WidthConvert.h"

QString pfnvGetListTitle(std::int16_t iPrintMode, int iNo)
{
    using mk::toFullWidth;
    const QString settei = QStringLiteral("設定");
    switch (iPrintMode) {
    case mk::printmode::All: return QStringLiteral("すべての登録");
    case mk::printmode::SettingsTitle: return settei;
    case mk::printmode::LineSettings: return QStringLiteral("回線設定");
    case mk::printmode::AnsTransSettings: return QStringLiteral("選択転送") + settei;
    case mk::printmode::AnsTreeSettings: return QStringLiteral("ツリー転送") + settei;
    case mk::printmode::AnsOnlySettings: return QStringLiteral("応答専用") + settei;
    case mk::printmode::TestSettings: return QStringLiteral("工事試験") + settei;
    case mk::printmode::AnsTransGroups:
        if (iNo == 0)
            return QStringLiteral("選択転送");
        return toFullWidth(QStringLiteral("登録パターンA") + QString::number(iNo));
    case mk::printmode::AnsTreeGroups: {
        const QString tree = QStringLiteral("ツリー転送");
        if (iNo == 0)
            return tree;
        if (iNo == 100)
            return toFullWidth(tree + QStringLiteral("　案内１"));
        // 101 to 109 name one first-level entry: 105 gives the title with 5.
        if (iNo >= 101 && iNo <= 109)
            return toFullWidth(tree + QStringLiteral("　") + QString::number(iNo - 100));
        // The tens and units are the two levels of the tree: 123 leaves 23, shown as 2→3.
        if (iNo >= 111 && iNo <= 199)
            return toFullWidth(tree + QStringLiteral("　") + QString::number((iNo - 100) / 10) + QStringLiteral("→")
                               + QString::number((iNo - 100) % 10));
        // Numbers outside those ranges, such as 50, 110 or 200, fall back to the plain title.
        return tree;
    }
    case mk::printmode::TestGroup: return QStringLiteral("工事試験");
    case mk::printmode::ScheduleTitle:
    case mk::printmode::DayPatterns: return QStringLiteral("スケジュール");
    case mk::printmode::DataCheck: return QStringLiteral("エラー");
    case mk::printmode::SpecificDayList: return QStringLiteral("特定日スケジュール登録");
    case mk::printmode::AnnualSchedule: return QStringLiteral("年間スケジュール");
    case mk::printmode::Holidays: return QStringLiteral("祝日");
    case mk::printmode::Destinations: return QStringLiteral("転送先");
    case mk::printmode::TransOnlyNumbers: return QStringLiteral("転送専用");
    case mk::printmode::WeekdayPatterns: return iNo == 0 ? QStringLiteral("曜日スケジュール") : gfnsGetPatternName(iNo);
    case mk::printmode::HolidayPattern: return QStringLiteral("祝日スケジュール");
    case mk::printmode::SpecificDayPatterns: return iNo == 0 ? QStringLiteral("特定日スケジュール") : gfnsGetPatternName(iNo);
    case mk::printmode::Messages:
        switch (iNo) {
        case 1:
        case 2: return QStringLiteral("共通");
        case 3: return QStringLiteral("選択転送");
        case 4:
        case 5:
        case 6: return QStringLiteral("ツリー転送");
        case 7: return QStringLiteral("呼出案内");
        case 8: return QStringLiteral("着信案内");
        case 9: return QStringLiteral("応答専用");
        default: return QStringLiteral("メッセージ");
        }
    case mk::printmode::CardInfo: return QStringLiteral("カード情報");
    default: return {};
    }
}

namespace mk::print {

bool isPrintableMode(int m)
{
    // 0, 2, 15, negative numbers and those above 28 are refused.
    return m == 1 || (m >= 3 && m <= 14) || (m >= 16 && m <= 28);
}

} // namespace mk::print
