#include "PrintTitles.h"

#include "Vocabulary.h"
#include "WidthConvert.h"

QString pfnvGetListTitle(std::int16_t iPrintMode, int iNo)
{
    using mk::toFullWidth;
    const QString settei = QStringLiteral("設定");
    switch (iPrintMode) {
    case 1: return QStringLiteral("すべての登録");
    case 2: return settei;
    case 3: return QStringLiteral("回線設定");
    case 4: return QStringLiteral("選択転送") + settei;
    case 5: return QStringLiteral("ツリー転送") + settei;
    case 6: return QStringLiteral("応答専用") + settei;
    case 7: return QStringLiteral("工事試験") + settei;
    case 12:
        if (iNo == 0)
            return QStringLiteral("選択転送");
        return toFullWidth(QStringLiteral("登録パターンA") + QString::number(iNo));
    case 13: {
        const QString tree = QStringLiteral("ツリー転送");
        if (iNo == 0)
            return tree;
        if (iNo == 100)
            return toFullWidth(tree + QStringLiteral("　案内１"));
        if (iNo >= 101 && iNo <= 109)
            return toFullWidth(tree + QStringLiteral("　") + QString::number(iNo - 100));
        if (iNo >= 111 && iNo <= 199)
            return toFullWidth(tree + QStringLiteral("　") + QString::number((iNo - 100) / 10) + QStringLiteral("→")
                               + QString::number((iNo - 100) % 10));
        return tree;
    }
    case 14: return QStringLiteral("工事試験");
    case 15:
    case 17: return QStringLiteral("スケジュール");
    case 16: return QStringLiteral("エラー");
    case 18: return QStringLiteral("特定日スケジュール登録");
    case 19: return QStringLiteral("年間スケジュール");
    case 20: return QStringLiteral("祝日");
    case 21: return QStringLiteral("転送先");
    case 22: return QStringLiteral("転送専用");
    case 23: return iNo == 0 ? QStringLiteral("曜日スケジュール") : gfnsGetPatternName(iNo);
    case 24: return QStringLiteral("祝日スケジュール");
    case 25: return iNo == 0 ? QStringLiteral("特定日スケジュール") : gfnsGetPatternName(iNo);
    case 26:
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
    case 27: return QStringLiteral("カード情報");
    default: return {};
    }
}

namespace mk::print {

bool isPrintableMode(int m)
{
    return m == 1 || (m >= 3 && m <= 14) || (m >= 16 && m <= 28);
}

} // namespace mk::print
