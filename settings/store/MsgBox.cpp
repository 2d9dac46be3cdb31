/*
 * Turns a message number into a finished box request, shows it and returns the button pressed.
 * gfniMsgBox asks catalogueBox for the request; catalogueBox takes the text and a Kind from
 * lookUp, or builds them from the Failure for number 1000, unifies the line breaks and has shape
 * translate the Kind into icon, buttons, default and Escape answer. Only a complete request goes
 * to mk::ui(). No state is kept between calls, so catalogueBox can be tested without showing a
 * box.
 */
#include "store/MsgBox.h"

#include "store/Globals.h"

namespace mk {
namespace {

// What a message is for; shape derives the whole behaviour of the box from it. QuestionNoDefault
// is a Yes/No box that starts on No, used by 6, 24, 25, 26, 203 and 204, where Yes erases or
// overwrites data. The two Cancel kinds give callers one more answer to handle.
enum class Kind { Question, QuestionNoDefault, QuestionCancel, Error, Warning, Info, InfoCancel };

// One message as lookUp delivers it. kind has no start value, so an Entry may be read only after
// it was assigned whole or lookUp returned true.
struct Entry {
    Kind kind;
    QString text;
};

// Line breaks as the messages were written: CRLF, and a few with a bare CR.
const QString CRLF = QStringLiteral("\r\n");
// Used by 4, 5, 6, 7 and 201. Which of the two breaks a message uses makes no difference in the
// box, since catalogueBox turns both into "\n".
const QString CR = QStringLiteral("\r");

// Fills e for message no and returns true, or returns false and leaves e untouched. Each case
// needs its own return, or control would run on into the next message and replace e. p is joined
// in by plain concatenation, not QString::arg, so a "%1" inside a file name comes out as it
// stands.
bool lookUp(int no, const QString& p, Entry& e)
{
    // Chooses between the two wordings of 24, 25, 26, 28 and 107. The other messages that take p
    // embed it without looking at this.
    const bool hasParam = !p.isEmpty();
    switch (no) {
    case 2: e = {Kind::Question, QStringLiteral("削除してもいいですか？")}; return true;
    case 3: e = {Kind::Question, QStringLiteral("上書きしてもいいですか？")}; return true;
    // Opens with the same sentence as 112, but here the user may overwrite the entry, while 112
    // only refuses.
    case 4: e = {Kind::Question, QStringLiteral("同じ日付の登録があります。") + CR + QStringLiteral("上書きしますか？")}; return true;
    case 5:
        e = {Kind::Question, QStringLiteral("登録されているすべての特定日スケジュールが削除されます。") + CR + QStringLiteral("削除しますか？")};
        return true;
    case 6:
        e = {Kind::QuestionNoDefault, QStringLiteral("登録値をすべて工場出荷時に戻します。") + CR + QStringLiteral("よろしいですか？")};
        return true;
    case 7: e = {Kind::Question, QStringLiteral("登録がありません。") + CR + QStringLiteral("印刷を続けますか？")}; return true;
    case 8:
        e = {Kind::Question, QStringLiteral("祝日の使用を停止しますか？") + CRLF
                                 + QStringLiteral("祝日の使用を停止すると、祝日は曜日スケジュールで動作します。")};
        return true;
    case 9: e = {Kind::Question, QStringLiteral("祝日を既定値と置き換えてもいいですか？")}; return true;
    case 10:
        e = {Kind::Question, QStringLiteral("祝日の既定値を変更しますか？") + CRLF
                                 + QStringLiteral("この変更は新規に作成されるファイルに影響します。")};
        return true;
    case 11:
        // p opens the sentence: "A" gives "Aには内容が登録されています。". An empty p would leave the text
        // starting with the particle.
        e = {Kind::Question, p + QStringLiteral("には内容が登録されています。") + CRLF
                                 + QStringLiteral("それらの登録をすべて削除してもいいですか？")};
        return true;
    case 12:
        e = {Kind::Question, QStringLiteral("この登録は転送先に指定されています。") + CRLF
                                 + QStringLiteral("それらの登録もすべて削除してもいいですか？")};
        return true;
    case 13:
        // With p = "祝日" this yields word for word the text of 10, and 14 in the same way that of
        // 9. A change of wording in one of a pair belongs in the other too.
        e = {Kind::Question, p + QStringLiteral("の既定値を変更しますか？") + CRLF
                                 + QStringLiteral("この変更は新規に作成されるファイルに影響します。")};
        return true;
    case 14: e = {Kind::Question, p + QStringLiteral("を既定値と置き換えてもいいですか？")}; return true;
    case 15: e = {Kind::Question, QStringLiteral("すべての") + p + QStringLiteral("をサンプルに戻してもいいですか？")}; return true;
    case 16: e = {Kind::Question, QStringLiteral("すべてのメッセージ内容を削除してもいいですか？")}; return true;
    case 17:
        e = {Kind::Question, QStringLiteral("選択されているフォルダ内のファイル 'Msg_**.wav'から") + CRLF
                                 + QStringLiteral("すべてのメッセージに対して音声ファイルを割り付けします。") + CRLF
                                 + QStringLiteral("　※'**'はメッセージ番号です。") + CRLF + QStringLiteral("よろしいですか？")};
        return true;
    case 18:
        e = {Kind::Question, QStringLiteral("このカードを初期化してもいいですか？") + CRLF
                                 + QStringLiteral("初期化すると、すべてのデータが工場出荷時の状態になります。")};
        return true;
    case 19:
        // 19 and 20 are the only messages with Yes, No and Cancel, so vbNo (7) and vbCancel (2)
        // are separate answers here.
        e = {Kind::QuestionCancel, QStringLiteral("応答回線の登録値を '") + p + QStringLiteral("' の初期値に変更しますか？")};
        return true;
    case 20:
        e = {Kind::QuestionCancel, QStringLiteral("転送回線の登録値を '") + p + QStringLiteral("' の初期値に変更しますか？")};
        return true;
    case 21:
        // The last two pieces have no break between them and form one line of the box; they are
        // split only in the source. 22 and 27 are built the same way.
        e = {Kind::Question, QStringLiteral("回線設定をファイルから読み込みますか？") + CRLF
                                 + QStringLiteral("ファイルから読み込みを行うと、")
                                 + QStringLiteral("登録値はファイルから読み込んだ値に置き換わります。")};
        return true;
    case 22:
        e = {Kind::Question, QStringLiteral("回線設定をカードから読み込みますか？") + CRLF
                                 + QStringLiteral("カードから読み込みを行うと、")
                                 + QStringLiteral("登録値はカードから読み込んだ値に置き換わります。")};
        return true;
    case 23:
        e = {Kind::Question, QStringLiteral("この登録は転送先に指定されています。") + CRLF
                                 + QStringLiteral("それらの登録もすべて変更されます。よろしいですか？")};
        return true;
    case 24:
        // With p the question concerns the messages p names. Without it the box warns that writing
        // sound files erases every message recorded on the card, and advises saving them first.
        if (hasParam)
            e = {Kind::QuestionNoDefault, QStringLiteral("このカードには[") + p + QStringLiteral("]メッセージが録音されています。")
                                              + CRLF + QStringLiteral("上書きしてもいいですか？")};
        else
            e = {Kind::QuestionNoDefault,
                 QStringLiteral("このカードには、メッセージが録音されています。") + CRLF
                     + QStringLiteral("音声ファイルを書き込みますと、現在カード内に")
                     + QStringLiteral("録音されているメッセージはすべて消去されます。") + CRLF + QStringLiteral("よろしいですか？")
                     + CRLF + CRLF + QStringLiteral("　※カード内のメッセージを保存することをお勧めします。") + CRLF
                     + QStringLiteral("　　 メッセージの保存は「カード操作」画面の「メッセージ」で行ってください。")};
        return true;
    case 25:
        // An empty p means all messages, not none: "05" asks about "[05]メッセージ", "" about
        // "すべてのメッセージ". A caller that erases a single message must make sure its text is not empty,
        // or the user agrees to something else.
        if (hasParam)
            e = {Kind::QuestionNoDefault, QStringLiteral("[") + p + QStringLiteral("]メッセージを消去してもいいですか？")};
        else
            e = {Kind::QuestionNoDefault, QStringLiteral("すべてのメッセージを消去してもいいですか？")};
        return true;
    // The braces give tail a scope of its own. Without them the jumps to the later cases would
    // cross its initialisation, which C++ does not allow; 28 has them for the same reason.
    case 26: {
        // Shared by both wordings, because the warning holds in either case: overwriting also
        // deletes the files of message numbers that have no recording.
        const QString tail = QStringLiteral("上書きしてもいいですか？") + CRLF
                             + QStringLiteral("※上書きすると、録音されていないメッセージ番号のファイルは削除されます。");
        if (hasParam)
            e = {Kind::QuestionNoDefault,
                 QStringLiteral("'") + p + QStringLiteral("'") + CRLF + QStringLiteral("には音声ファイルがあります。") + CRLF + tail};
        else
            e = {Kind::QuestionNoDefault, QStringLiteral("このフォルダには音声ファイルがあります。") + CRLF + tail};
        return true;
    }
    case 27:
        e = {Kind::Question, QStringLiteral("登録データをカードから読み込みますか？") + CRLF
                                 + QStringLiteral("カードから読み込みを行うと、")
                                 + QStringLiteral("すべての登録値はカードから読み込んだ値に置き換わります。")};
        return true;
    case 28: {
        const QString tail = QStringLiteral("上書きしてもいいですか？") + CRLF;
        // Both wordings are plain Questions, so this box starts on Yes, whereas its counterpart
        // for sound files, 26, starts on No.
        if (hasParam)
            e = {Kind::Question, QStringLiteral("'") + p + QStringLiteral("'") + CRLF
                                     + QStringLiteral("には登録データファイルがあります。") + CRLF + tail};
        else
            e = {Kind::Question, QStringLiteral("このフォルダには登録データファイルがあります。") + CRLF + tail};
        return true;
    }
    case 29:
        e = {Kind::Question, QStringLiteral("書き込みを終了しました。") + CRLF + QStringLiteral("続けて別のカードに書き込みますか？")};
        return true;
    case 30:
        e = {Kind::Question, QStringLiteral("現在のカードを他のカードにコピーします。") + CRLF
                                 + QStringLiteral("コピーには数分かかることがあります。") + CRLF + QStringLiteral("よろしいですか？")};
        return true;
    case 31: e = {Kind::Question, QStringLiteral("割り付けを解除してもいいですか？")}; return true;
    case 32: e = {Kind::Question, QStringLiteral("すべての割り付けを解除してもいいですか？")}; return true;
    case 33:
        e = {Kind::Question, QStringLiteral("カード内にあるすべてのデータをフォルダにコピーします。") + CRLF
                                 + QStringLiteral("コピーには数分かかることがあります。") + CRLF
                                 + QStringLiteral("また、フォルダ内のカードデータはすべて上書きされます。") + CRLF
                                 + QStringLiteral("よろしいですか？")};
        return true;
    case 34:
        e = {Kind::Question, QStringLiteral("フォルダ内にあるすべてのカードデータをカードにコピーします。") + CRLF
                                 + QStringLiteral("コピーには数分かかることがあります。") + CRLF
                                 + QStringLiteral("また、カード内のデータはすべて上書きされます。") + CRLF
                                 + QStringLiteral("よろしいですか？")};
        return true;
    case 35: e = {Kind::Question, QStringLiteral("カード内にあるすべてのデータを消去してもいいですか？")}; return true;
    case 36: e = {Kind::Question, QStringLiteral("カード内にあるすべての集計データを消去してもいいですか？")}; return true;
    case 37: e = {Kind::Question, QStringLiteral("カード内にある工事試験設定を消去してもいいですか？")}; return true;
    case 101: e = {Kind::Error, QStringLiteral("電話番号が入力されていません。")}; return true;
    case 102: e = {Kind::Error, QStringLiteral("この電話番号は登録できません。")}; return true;
    case 103:
        e = {Kind::Error, QStringLiteral("転送回線の設定がされていません。") + CRLF + QStringLiteral("転送専用")
                              + QStringLiteral("を使用する場合は、") + QStringLiteral("回線設定で接続回線を設定してください。")};
        return true;
    case 104: e = {Kind::Error, QStringLiteral("転送先の残り登録数がありません。")}; return true;
    case 105: e = {Kind::Error, QStringLiteral("メッセージ内容が入力されていません。")}; return true;
    case 106: e = {Kind::Error, QStringLiteral("ファイルが選択されていません。")}; return true;
    case 107:
        // p changes the kind as well as the words: with a text the box is an Info that shows p on
        // its second line, without one an Error that points to the line settings. Either way OK is
        // the only button.
        if (hasParam)
            e = {Kind::Info, QStringLiteral("転送できる回線がありません。") + CRLF + p};
        else
            e = {Kind::Error, QStringLiteral("転送できる回線がありません。") + CRLF
                                  + QStringLiteral("回線設定で接続回線を確認してください。")};
        return true;
    case 108: e = {Kind::Error, QStringLiteral("使用できる応答モードがありません。")}; return true;
    case 109: e = {Kind::Error, p + QStringLiteral("の使用が設定されていません。")}; return true;
    case 110: e = {Kind::Error, QStringLiteral("終了時刻が不正です。")}; return true;
    case 111: e = {Kind::Error, QStringLiteral("コピー元とコピー先が同じです。")}; return true;
    case 112: e = {Kind::Error, QStringLiteral("同じ日付の登録があります。")}; return true;
    case 113: e = {Kind::Error, QStringLiteral("残り登録数がないので、登録できません。")}; return true;
    case 114: e = {Kind::Error, QStringLiteral("コピー元の登録がないのでコピーできません。")}; return true;
    case 115: e = {Kind::Error, QStringLiteral("メッセージの録音がありません。")}; return true;
    case 116: e = {Kind::Error, QStringLiteral("スケジュールの内容はありません。")}; return true;
    case 117: e = {Kind::Error, QStringLiteral("年の指定が不正です。")}; return true;
    // p follows the full stop directly, so a line break before the detail has to come inside p. An
    // empty p leaves a complete sentence.
    case 118: e = {Kind::Error, QStringLiteral("ファイル形式を認識できませんでした。") + p}; return true;
    case 119: e = {Kind::Error, QStringLiteral("コピー元の登録にエラーがあるのでコピーできません。")}; return true;
    case 120: e = {Kind::Error, QStringLiteral("削除できる登録がありません。")}; return true;
    case 121: e = {Kind::Error, QStringLiteral("特定日の登録はありません。")}; return true;
    case 122: e = {Kind::Error, QStringLiteral("録音残時間が足りません。")}; return true;
    case 123: e = {Kind::Error, QStringLiteral("登録データがありません。")}; return true;
    case 124: e = {Kind::Error, QStringLiteral("回線設定データがありません。")}; return true;
    case 125: e = {Kind::Error, QStringLiteral("集計データがありません。")}; return true;
    case 126:
        e = {Kind::Error, QStringLiteral("'") + p + QStringLiteral("'") + CRLF
                              + QStringLiteral("には書き込みできるファイルがありません。")};
        return true;
    case 127:
        e = {Kind::Error, QStringLiteral("カードのバージョンが違います。") + CRLF
                              + QStringLiteral("初期化してから書き込みを行うか、別のカードを使用してください。")};
        return true;
    case 128: e = {Kind::Error, QStringLiteral("このカードにはコピーできるデータはありません。")}; return true;
    case 201:
        e = {Kind::Warning, QStringLiteral("プリンタ出力中にエラーが発生しました。") + CR + QStringLiteral("印刷を中止します。")};
        return true;
    case 202:
        e = {Kind::Warning, QStringLiteral("このコンピュータで使用できるプリンタがありません。") + CRLF
                                + QStringLiteral("印刷するには、プリンタが必要です。")};
        return true;
    case 203:
        // Unlike its neighbours 201 and 202, which only have OK, this one asks: writing the
        // registered data would erase the test settings on the card, so only vbYes allows it.
        e = {Kind::QuestionNoDefault,
             QStringLiteral("このカードには、「工事試験設定」があります。") + CRLF
                 + QStringLiteral("「登録データ」を書き込みますと、") + QStringLiteral("カード内にある「工事試験設定」は消去されます。")
                 + CRLF + QStringLiteral("よろしいですか？") + CRLF + CRLF
                 + QStringLiteral("　※カード内の「工事試験設定」を保存することをお勧めします。") + CRLF
                 + QStringLiteral("　　 カードデータの保存は「カード操作」画面の「コピー／初期化」で行ってください。")};
        return true;
    case 204:
        // The reverse of 203, with more to lose: writing the test settings erases both the
        // registered data and the statistics.
        e = {Kind::QuestionNoDefault,
             QStringLiteral("このカードには、「登録データ」があります。") + CRLF
                 + QStringLiteral("「工事試験設定」を書き込みますと、")
                 + QStringLiteral("カード内にある「登録データ」と「集計データ」は消去されます。") + CRLF
                 + QStringLiteral("よろしいですか？") + CRLF + CRLF
                 + QStringLiteral("　※カード内の「登録データ」と「集計データ」を保存することをお勧めします。") + CRLF
                 + QStringLiteral("　　 カードデータの保存は「カード操作」画面の「コピー／初期化」で行ってください。")};
        return true;
    case 301:
        e = {Kind::Info, QStringLiteral("祝日登録が既定値と異なります。") + CRLF
                             + QStringLiteral("祝日を変更するには、祝日スケジュールで「祝日の編集」を行ってください。")};
        return true;
    case 302: e = {Kind::Info, QStringLiteral("回線設定が既定値と異なります。")}; return true;
    case 303: e = {Kind::Info, QStringLiteral("回線設定が登録されているメモリーカードをＰＬＤ－７４０に差し込んでください。")}; return true;
    case 304:
        // The only notice that can be refused. Cancel, or Escape, lets the user stop before the
        // data on the inserted card is overwritten.
        e = {Kind::InfoCancel, QStringLiteral("コピー先のカードを挿入してください。") + CRLF
                                   + QStringLiteral("コピー先のデータはすべて上書きされます。")};
        return true;
    case 305: e = {Kind::Info, QStringLiteral("印刷できる登録はありません。")}; return true;
    // Reached by the gaps in the numbering, such as 1, 38 to 100 and 129 to 200. 1000 does not
    // come here, as catalogueBox handles it before calling lookUp.
    default: return false;
    }
}

// Sets the four fields that follow from kind and leaves the rest of b alone. There is no default
// case, so a Kind added to the enum needs a case here, or its box keeps the start values of
// MsgBoxRequest.
void shape(Kind kind, MsgBoxRequest& b)
{
    switch (kind) {
    case Kind::Question:
    case Kind::QuestionNoDefault:
        b.icon = MsgIcon::Question;
        b.buttons = MsgButtons::YesNo;
        // For example, message 2 is a Question and starts on Yes (6), message 25 a
        // QuestionNoDefault and starts on No (7).
        b.defaultButton = kind == Kind::Question ? vbYes : vbNo;
        b.escapeButton = 0;  // a Yes/No box has no Cancel: Escape does nothing
        break;
    case Kind::QuestionCancel:
        b.icon = MsgIcon::Question;
        b.buttons = MsgButtons::YesNoCancel;
        b.defaultButton = vbYes;
        b.escapeButton = vbCancel;
        break;
    case Kind::Error:
    case Kind::Warning:
    case Kind::Info:
        b.icon = kind == Kind::Error ? MsgIcon::Critical : kind == Kind::Warning ? MsgIcon::Exclamation : MsgIcon::Information;
        b.buttons = MsgButtons::Ok;
        b.defaultButton = vbOK;
        // Escape is given the same answer as the single button, so callers need not tell the two
        // apart.
        b.escapeButton = vbOK;
        break;
    case Kind::InfoCancel:
        b.icon = MsgIcon::Information;
        b.buttons = MsgButtons::OkCancel;
        b.defaultButton = vbOK;
        b.escapeButton = vbCancel;
        break;
    }
}

} // namespace

// Works on a local Entry and writes box only once the message is known, so on false box still
// holds what the caller had in it. Number 1000 ignores sParam; the other numbers ignore failure.
bool catalogueBox(int iMsgNo, const QString& sParam, const Failure& failure, MsgBoxRequest& box)
{
    Entry e;
    // Built here because its text comes from failure, which lookUp is not given. Number 53 with
    // the description "x" ends up as "エラー！\nNo.53\nx".
    if (iMsgNo == 1000)
        e = {Kind::Error, QStringLiteral("エラー！") + CRLF + QStringLiteral("No.") + QString::number(failure.number) + CRLF
                              + failure.description};
    else if (!lookUp(iMsgNo, sParam, e))
        return false;
    // Clears what an earlier use may have left in box, so that no old value shows through.
    box = MsgBoxRequest{};
    box.number = iMsgNo;
    box.caption = kAppTitle;
    box.text = e.text;
    // CRLF must go before CR: "a\r\nb" becomes "a\nb", but with CR first it would become "a\n\nb"
    // and show an empty line. The replacement covers the finished text, so breaks that came in
    // with sParam or failure.description are converted as well.
    box.text.replace(CRLF, QStringLiteral("\n"));
    box.text.replace(CR, QStringLiteral("\n"));
    shape(e.kind, box);
    return true;
}

} // namespace mk

int gfniMsgBox(int iMsgNo, const QString& sParam, const mk::Failure& failure)
{
    mk::MsgBoxRequest box;
    if (!mk::catalogueBox(iMsgNo, sParam, failure, box)) {
        gsbErrorMsg(QStringLiteral("メッセージ表示関数エラー（gfniMsgBox）"), true);
        // 0 is none of the button values 1, 2, 6 and 7, so it matches no test for a particular
        // button.
        return 0;
    }
    const int r = mk::ui().messageBox(box);
    // Let the screen under the box repaint before the caller goes on.
    mk::ui().processEvents();
    return r;
}
