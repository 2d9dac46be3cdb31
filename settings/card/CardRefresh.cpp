// The card status refresh and the card information it leaves in tblCard,
// and the default of "割り付けした音声ファイルも書き込む".
#include "card/CardEngine.h"

#include "card/CardInfo.h"
#include "store/Database.h"
#include "store/FileHelpers.h"
#include "store/Globals.h"
#include "core/ResultCodes.h"
#include "store/SettingData.h"
#include "store/StoreTransaction.h"

#include <QRegularExpression>

namespace mk::card {
namespace {

// refreshCard reads the card into this file and hands its path to pfnlSetCardInfo. It is deleted
// before each real refresh, so the data of an earlier card cannot be taken for the present one.
const QString kReadCard = QStringLiteral("ReadCard.dat");

// The lookup key in tblOption, not just a caption: with a changed text the stored choice is no
// longer found and a new row with '1' is added.
const QString kMsgDataItem = QStringLiteral("割り付けメッセージも書き込む");

// The option row's value, adding the row when Master.dat has none.
sql::Database openOption()
{
    sql::Database master;
    gsbOpenDataBase(master, gsAppPath + kMasterDbName);
    // A row added here starts at '1', so the option counts as ticked until storeMsgDataOption
    // writes '0'. The connection is returned open and the caller closes it.
    if (master.scalarInt(QStringLiteral("SELECT count(*) FROM tblOption WHERE fldOptionItem = ?1"), kMsgDataItem) == 0)
        master.exec(QStringLiteral("INSERT INTO tblOption (fldOptionItem, fldOptionValue) VALUES (?1, '1')"),
                    kMsgDataItem);
    return master;
}
} // namespace

bool loadMsgDataOption()
{
    sql::Database master = openOption();
    const QString v = master.scalarText(
        QStringLiteral("SELECT fldOptionValue FROM tblOption WHERE fldOptionItem = ?1 ORDER BY rowid"), kMsgDataItem);
    gsbCloseDataBase(master);
    // Text that is not a whole number converts to 0 and so means not ticked; blanks around the
    // digit do no harm.
    return v.trimmed().toInt() != 0;
}

void storeMsgDataOption(bool ticked)
{
    sql::Database master = openOption();
    // Only the first row by rowid is changed, the same one loadMsgDataOption reads, so the two
    // agree even when the item is stored twice.
    master.exec(QStringLiteral("UPDATE tblOption SET fldOptionValue = ?1 WHERE rowid = (SELECT rowid FROM tblOption "
                               "WHERE fldOptionItem = ?2 ORDER BY rowid LIMIT 1)"),
                ticked ? QStringLiteral("1") : QStringLiteral("0"), kMsgDataItem);
    gsbCloseDataBase(master);
}

// Turns a status code into the label and tip of the card screen. kDone sets nothing but the code,
// and a code without a case still shows its number, so it can be reported.
RefreshView statusView(std::int32_t code)
{
    RefreshView v;
    v.code = code;
    auto red = [&v](const QString& caption, const QString& tip) {
        v.errorVisible = true;
        v.errorRed = true;
        v.errorCaption = caption;
        v.errorTip = tip;
    };
    const QString broken = QStringLiteral("壊れたカード");
    switch (code) {
    case pld::kDone: break;
    case pld::kNoResponse: case pld::kNoDriver: case pld::kUsbWriteFailed: case pld::kUsbReadFailed:
        red(QStringLiteral("アダプタが認識できません"), QStringLiteral("カードアダプタの接続を確認してください。"));
        break;
    // A missing card is an ordinary state: the label is made visible but errorRed is not set,
    // unlike the cases that go through red().
    case pld::kNoCard: case pld::kUsbRefused:
        v.errorVisible = true;
        v.errorCaption = QStringLiteral("カードなし");
        v.errorTip = QStringLiteral("カードを挿入してください。");
        break;
    case pld::kOtherCard: case pld::kUnknownCard:
        red(QStringLiteral("無効なカード"),
            QStringLiteral("ＭＫ－５８６ＥＮＬのカードではありません。(%1)").arg(code));
        break;
    case pld::kBrokenCard: red(broken, QStringLiteral("このカードは使用できません。")); break;
    case pld::kUnformatted: red(QStringLiteral("初期化されていません"), QStringLiteral("初期化してください。")); break;
    case pld::kBadVersion: case pld::kCardVersion:
        red(QStringLiteral("バージョンが違うカード"),
            QStringLiteral("カードのバージョンが違います。初期化してから使用してください。"));
        break;
    case pld::kSumAA: red(broken, QStringLiteral("管理用データが壊れています。このカードは使用できません。")); break;
    case pld::kSumCC: case pld::kSumD0: case pld::kSumD1: case pld::kSumEE:
        red(broken, QStringLiteral("登録データが壊れています、修復してください。"));
        break;
    case pld::kSumDC: case pld::kSumDD: red(broken, QStringLiteral("工事試験データが壊れています、修復してください。")); break;
    case pld::kMessagesBroken: red(broken, QStringLiteral("メッセージが壊れています、修復してください。(%1)").arg(code)); break;
    default: red(QStringLiteral("不明なエラー"), QStringLiteral("不明なエラーです。(%1)").arg(code)); break;
    }
    return v;
}

// No separator is added between the two parts, so gsAppPath has to end with one.
QString CardEngine::appFile(const QString& name) { return gsAppPath + name; }

QString cardInfoData(int row)
{
    return gdbData.scalarText(QStringLiteral("SELECT fldData FROM tblCard WHERE fldNo = ?1"), row);
}

// Tests the shape only: "2024/05/01 10:30" matches, while "データなし" and a date without the blank
// after it do not. The card actions use this to tell whether the card holds the data of that row.
bool cardInfoHasDate(int row)
{
    static const QRegularExpression date(QStringLiteral("^\\d{4}/\\d{2}/\\d{2} "));
    return date.match(cardInfoData(row)).hasMatch();
}

void dropCardTable()
{
    // SQLite resolves a plain table name to the temp table first. With that one gone, the plain
    // name below can only mean a tblCard stored in the database itself.
    gdbData.exec(QStringLiteral("DROP TABLE IF EXISTS temp.tblCard"));
    gsbDropTable(gdbData, QStringLiteral("tblCard"));
}

// Makes a fresh tblCard from the one in Master.dat. It is a temp table, so it belongs to the
// gdbData connection and disappears when that is closed; it has to be made again after each
// reopening.
void copyCardTable()
{
    dropCardTable();
    gdbData.exec(QStringLiteral("ATTACH DATABASE ?1 AS src"), gsAppPath + kMasterDbName);
    try {
        gdbData.exec(QStringLiteral("CREATE TEMP TABLE tblCard AS SELECT * FROM src.tblCard ORDER BY rowid"));
        // Every refresh rewrites each row by its number: without the index
        // each of those writes reads the whole table.
        gdbData.exec(QStringLiteral("CREATE INDEX temp.tblCard_fldNo ON tblCard (fldNo)"));
    } catch (...) {
        // Detached on failure too: a src left attached would make the next ATTACH under that name
        // fail.
        gdbData.exec(QStringLiteral("DETACH DATABASE src"));
        throw;
    }
    gdbData.exec(QStringLiteral("DETACH DATABASE src"));
}

// Takes the rows into memory so that they outlive the connection; putBackCardTable is the other
// half. Columns not selected here, such as fldType, come back from Master.dat.
std::vector<CardTableRow> keepCardTable()
{
    std::vector<CardTableRow> rows;
    sql::Statement st =
        gdbData.prepare(QStringLiteral("SELECT fldNo, fldItem, fldData, fldWriteData FROM tblCard ORDER BY fldNo"));
    while (st.step())
        rows.push_back({st.columnInt(0), st.columnText(1), st.columnText(2), st.columnText(3)});
    return rows;
}

void putBackCardTable(const std::vector<CardTableRow>& rows)
{
    // The updates below need existing rows, so the table is made first. A kept row whose number
    // Master.dat does not have updates nothing and is dropped without an error.
    copyCardTable();
    JoinedTransaction tx(gdbData);
    sql::Statement st = gdbData.prepare(
        QStringLiteral("UPDATE tblCard SET fldItem = ?1, fldData = ?2, fldWriteData = ?3 WHERE fldNo = ?4"));
    for (const CardTableRow& r : rows) {
        // SQLite takes new values only on a statement that has been reset, so this comes before
        // the binding on each pass.
        st.reset();
        st.bindAll(r.item, r.data, r.writeData, r.no);
        st.run();
    }
    tx.commit();
}

// --- refresh -----------------------------------------------------------------------

RefreshView CardEngine::refreshCard(bool fForce)
{
    // The control is disabled while the card is examined; the early return and the normal end both
    // enable it again.
    control_.setEnabled(false);
    std::int32_t code = control_.GetCardError();
    // shownStatus_ is the code the last refresh ended with. The view returned here carries only
    // that code and the unchanged flag, no captions, so the caller has to leave the screen as it
    // is.
    if (!fForce && code == shownStatus_) {
        // Nothing changed: the card information shown stays, with its file.
        control_.setEnabled(true);
        RefreshView v;
        v.unchanged = true;
        v.code = code;
        return v;
    }
    // Deleted before the status is looked at, because only kDone writes the file anew. With any
    // other status pfnlSetCardInfo gets a path without the last card's data.
    gsbKillFile(appFile(kReadCard));
    RefreshView view;
    for (;;) {
        // Set on each pass, since the check after a format or repair compares the new status with
        // the one just handled.
        shownStatus_ = code;
        view = statusView(code);
        bool again = false;
        const QString nl = QStringLiteral("\n");
        switch (code) {
        case pld::kDone: {
            // The screen's scratch copy, made again at every refresh and
            // removed when the screen closes: no sync, which on a busy disk
            // held the screen for tens of milliseconds.
            control_.setStagedFiles(true);
            const std::int32_t r = control_.ReadCardData(appFile(kReadCard));
            // Switched off right after the read, so that the unsynced mode covers this scratch
            // file alone.
            control_.setStagedFiles(false);
            if (r != 0) {
                // The read's own code replaces kDone and ends up in shownStatus_. The next
                // unforced refresh then finds status 0 different from it and tries the read again
                // instead of reporting no change.
                code = r;
                view = statusView(r);
                view.errorVisible = view.errorRed = true;
                view.errorCaption = QStringLiteral("カード情報読取エラー");
                view.errorTip = QStringLiteral("カード情報を読み込み中にエラーが発生しました。(%1)").arg(r);
                showCardError(r, QStringLiteral("カード情報読み込み中にエラーが発生しました。"), true);
            }
            break;
        }
        case pld::kOtherCard: case pld::kUnknownCard:
            showCardError(code, QStringLiteral("ＭＫ－５８６ＥＮＬのカードではありません。"), true);
            break;
        case pld::kBrokenCard: showCardError(code, QStringLiteral("カードが壊れています。このカードは使用できません。"), true); break;
        case pld::kUnformatted:
            // A true result asks for another pass of the loop; the same holds for repairCard
            // below.
            again = formatCard(QStringLiteral("初期化されていません。") + nl + QStringLiteral("今すぐ初期化しますか？") + nl);
            break;
        case pld::kBadVersion: case pld::kCardVersion: showCardError(code, QStringLiteral("カードのバージョンが違います。"), true); break;
        case pld::kSumAA: showCardError(code, view.errorTip, true); break;
        case pld::kSumCC: case pld::kSumD0: case pld::kSumD1: case pld::kSumEE:
            again = repairCard(QStringLiteral("登録データが壊れています。") + nl + QStringLiteral("今すぐ修復しますか？") + nl
                                   + QStringLiteral("※修復すると登録データが消えることがあります。"),
                               code);
            break;
        case pld::kSumDC: case pld::kSumDD:
            again = repairCard(QStringLiteral("工事試験データが壊れています。") + nl + QStringLiteral("今すぐ修復しますか？")
                                   + nl + QStringLiteral("※修復すると工事試験データが消えることがあります。"),
                               code);
            break;
        case pld::kMessagesBroken:
            again = repairCard(QStringLiteral("メッセージが壊れています。(%1)").arg(code) + nl
                                   + QStringLiteral("今すぐ修復しますか？") + nl
                                   + QStringLiteral("※修復するとメッセージの内容が消えることがあります。"),
                               code);
            break;
        // A missing card or adapter and unknown codes open no dialog; the label from statusView is
        // all the user gets.
        default: break;
        }
        if (!again)
            break;
        // A format or repair that leaves the state as it was is not offered again.
        control_.setEnabled(false);
        // Say kUnformatted was handled and the status is now kDone: the loop runs again, and that
        // pass reads the card. If it is still kUnformatted, the loop ends with the view already
        // built.
        const std::int32_t next = control_.GetCardError();
        if (next == shownStatus_)
            break;
        code = next;
    }
    shownStatus_ = code;
    view.code = code;
    view.statusTip = control_.ErrorMessage(code);
    // Called for every outcome, not only after a good read, so the card information also follows
    // when a card is removed or fails.
    pfnlSetCardInfo(appFile(kReadCard));
    // InitialiseOnly needs both a status that formatting can cure and the first strip on show.
    // kBadVersion with that strip hidden therefore gives Error.
    if (code == 0)
        view.state = CardState::Usable;
    else if ((code == pld::kUnformatted || code == pld::kBadVersion || code == pld::kCardVersion) && host_.firstStripVisible())
        view.state = CardState::InitialiseOnly;
    else
        view.state = CardState::Error;
    control_.setEnabled(true);
    return view;
}

} // namespace mk::card
