#pragma once
// The voice message list without widgets: which sections an entry opens,
// which rows a section lists, the rows a section command changes, the text
// limit, and the writes of the message editor (texts, file assignments, use
// checks, clearing, samples, bulk assignment). Rows are always addressed by
// channel, never by their place in a list. All routines work on gdbData.
#include <QString>
#include <QStringList>

#include <array>
#include <map>
#include <vector>

namespace mk::msg {

// Sections (tabs) of the list.
enum Tab { tabCommon = 0, tabAnsTrans, tabTree, tabAnsOnly, tabCall, tabArrival, kTabs };

// What an entry channel opens: the caption's number, the one tab enabled
// and selected, and the tree restriction (4, 5, 6 or 0 for none). A channel
// outside the lists (0 from the main menu) gives tab -1: the tabs then
// follow the answer modes switched on.
struct Entry {
    QString number;   // "8-6"
    int tab = -1;
    int treeLevel = 0;
};
Entry entryOf(int iCh);
// The caption ("8-6.メッセージ設定" with screen numbers, else "メッセージ設定").
QString entryCaption(int iCh, bool fShowNumber);

// The main menu's entry: the tabs the switched-on answer modes enable and
// the tab selected first (-1: no answer mode is on).
struct MenuTabs {
    std::array<bool, kTabs> enabled{};
    int selected = -1;
};
MenuTabs menuTabs(bool fAnsTrans, bool fAnsTree, bool fTransOnly, bool fAnsOnly);

// One row of tblMessage.
struct Message {
    int ch = 0;
    int type = 0;
    QString kind, name, comment, fileName;
    bool use = false, necessary = false;
    bool ansTrans = false, ansTree = false, treeAnsOnly = false, transOnly = false, ansOnly = false, operation = false;
};
// Every row, keyed by channel.
std::map<int, Message> readMessages();

// Whether the row is listed on the tab (tree restriction 4-6 or 0) for the
// editor's answer mode (0 or another value: no filter; 1-4 the membership).
bool isListed(const Message& m, int iTab, int iTreeLevel, int iAnsMode);
// The print number of a tab (1, 3, 4, 9, 7, 8).
int printNumber(int iTab);
// Whether the row counts in the total recording time (not type 0, 10, 11).
bool countsInTotal(const Message& m);

// The rows a section command on channel iCh changes, as a condition on
// tblMessage (empty: none). fBulk: the bulk assignment, which always takes
// every common row.
QString sectionCondition(int iCh, int iTreeLevel, int iAnsMode, bool fBulk);

// The message text after a change: characters Shift-JIS cannot hold are
// dropped, then it is cut to 500 bytes without splitting a character and
// without leaving a carriage return at the end. beep: something was refused.
struct TextFilter {
    QString text;
    bool beep = false;
};
TextFilter limitMessageText(const QString& sText);
inline constexpr int kMaxTextBytes = 500;

// Writes the text (fFile false) or the path (fFile true) of channel iCh,
// asking message 3 before replacing a value. True when written.
bool pfnfSetMessageData(int iCh, const QString& sText, const QString& sPath, bool fFile);
// Clears them after message 2 (text) or 31 (file); a missing row beeps.
bool pfnfDelMessageData(int iCh, bool fFile);
// Writes the use checks of the check-box rows (channels 1-10 and 81-89 that
// the user may change): checked holds the channels whose box is ticked.
void psbSaveMessageUse(const std::vector<int>& checked);

// すべて削除: empties the text or file of the section's rows.
void deleteSection(const QString& sCondition, bool fFile);
// すべてｻﾝﾌﾟﾙに戻す: the section's rows take Master.dat's text or file,
// read from Master.dat attached by a bound path, in one transaction.
void resetSection(const QString& sCondition, bool fFile);
// 一括割り付け: every row of the section gets sFolder + "MSG_nn.wav" when
// the folder holds that name in any case (stored as it is on disk), else
// loses its assignment.
void assignNumberedFiles(const QString& sFolder, const QString& sCondition);

// A valid sound file of a folder.
struct SoundFile {
    QString name;
    long samples = 0;
    long ms() const { return samples / 8; }
};
// The folder's "*.wav" files (any case) that the unit can play, by name.
std::vector<SoundFile> listSoundFiles(const QString& sFolder);
// Why the folder cannot be listed, in the user's words naming the folder;
// empty when it can be.
QString folderOpenError(const QString& sFolder);
// Length of the file a stored path names, in ms (0 when none or not valid).
long storedLengthMs(const QString& sStoredPath);
// The total recording time of the rows that count.
long totalMs(const std::map<int, Message>& rows);

} // namespace mk::msg
