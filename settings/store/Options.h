#pragma once
// Item names of the options table tblOption in Master.dat, and its reader.
#include <QString>

#include <optional>

namespace sql {
class Database;
}

namespace mk::opt {
inline const QString kSoftName = QStringLiteral("ソフト名");
inline const QString kVersion = QStringLiteral("バージョン");
inline const QString kInitialMode = QStringLiteral("初期モード");
inline const QString kLastFile = QStringLiteral("最後に開いたファイル");
inline const QString kWriteAssignedMessages = QStringLiteral("割り付けメッセージも書き込む");
inline const QString kMarginLeft = QStringLiteral("印刷の左余白");
inline const QString kMarginRight = QStringLiteral("印刷の右余白");
inline const QString kMarginTop = QStringLiteral("印刷の上余白");
inline const QString kMarginBottom = QStringLiteral("印刷の下余白");
inline const QString kLineWidth = QStringLiteral("印刷の罫線幅");
inline const QString kPaperWidth = QStringLiteral("用紙幅");
inline const QString kPaperHeight = QStringLiteral("用紙高さ");
inline const QString kPaperSize = QStringLiteral("用紙サイズ");
// The command-line switch that starts debug and service mode, and the code
// typed on the menu's End button or the print dialog. Empty turns it off.
inline const QString kDebugSwitch = QStringLiteral("デバッグ起動スイッチ");
inline const QString kDebugCode = QStringLiteral("デバッグ入力コード");

// The value of the row `item` in the tblOption of `db` (Master.dat); none
// when the row is missing. Throws sql::Error.
std::optional<QString> value(sql::Database& db, const QString& item);
} // namespace mk::opt
