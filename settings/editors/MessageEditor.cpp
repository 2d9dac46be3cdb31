/*
 * Holds the rules and the database writes behind the voice message list. A channel number selects
 * a tab through entryOf and a group of rows through sectionCondition, whose result is a piece of
 * SQL text that deleteSection, resetSection and assignNumberedFiles place in their WHERE clause.
 * An empty condition makes those three return without touching the table. The writes go to
 * tblMessage through gdbData and then raise gfDataChange, while listing and totalling work on the
 * copy taken by readMessages, so a caller has to read again after a write.
 */
#include "editors/MessageEditor.h"

#include "store/Database.h"
#include "store/ErrorReport.h"
#include "store/FileHelpers.h"
#include "store/Globals.h"
#include "editors/DestinationRules.h"
#include "store/MsgBox.h"
#include "store/ShiftJis.h"
#include "store/StoreTransaction.h"
#include "store/UiPort.h"
#include "store/WaveFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <dirent.h>

namespace mk::msg {

// Searches closed ranges that do not overlap, so their order does not matter. Channels in the
// gaps, such as 16 to 19 or 30, fall through to the main menu's entry. Channel 25, for example,
// lies in 21 to 29 and gives "8-6", tabTree and level 5.
Entry entryOf(int iCh)
{
    struct Range {
        int first, last;
        const char* number;
        int tab, level;
    } ranges[] = {
        {1, 4, "8-2", tabCommon, 0},   {5, 10, "8-3", tabCommon, 0},  {11, 15, "8-4", tabAnsTrans, 0},
        {20, 20, "8-5", tabTree, 4},   {21, 29, "8-6", tabTree, 5},   {31, 60, "8-7", tabTree, 6},
        {61, 69, "8-8", tabCall, 0},   {71, 79, "8-9", tabArrival, 0}, {81, 89, "8-10", tabAnsOnly, 0},
    };
    for (const Range& r : ranges)
        if (iCh >= r.first && iCh <= r.last)
            return Entry{QString::fromLatin1(r.number), r.tab, r.level};
    return Entry{QStringLiteral("8-1"), -1, 0};
}

QString entryCaption(int iCh, bool fShowNumber)
{
    const QString text = QStringLiteral("メッセージ設定");
    return fShowNumber ? entryOf(iCh).number + QLatin1Char('.') + text : text;
}

MenuTabs menuTabs(bool fAnsTrans, bool fAnsTree, bool fTransOnly, bool fAnsOnly)
{
    MenuTabs t;
    t.enabled[tabCommon] = fAnsTrans || fAnsTree || fAnsOnly;
    t.enabled[tabAnsTrans] = fAnsTrans;
    t.enabled[tabTree] = fAnsTree;
    t.enabled[tabAnsOnly] = fAnsOnly;
    t.enabled[tabCall] = fAnsTrans || fAnsTree;
    t.enabled[tabArrival] = fTransOnly || fAnsTree || fAnsTrans;
    // With fTransOnly as the sole flag the common tab stays off and the arrival tab is selected.
    // Each of the other three flags enables the common tab, which then takes precedence. With no
    // flag set, selected keeps its -1.
    if (t.enabled[tabCommon])
        t.selected = tabCommon;
    else if (fTransOnly)
        t.selected = tabArrival;
    return t;
}

std::map<int, Message> readMessages()
{
    std::map<int, Message> out;
    // The column indexes below are positions in this SELECT list, so a field inserted in the
    // middle shifts all later ones.
    auto st = gdbData.prepare(QStringLiteral(
        "SELECT fldCh, fldType, fldKind, fldName, fldComment, fldFileName, fldUse, fldNecessary, fldAnsTrans, "
        "fldAnsTree, fldTreeAnsOnly, fldTransOnly, fldAnsOnly, fldOperation FROM tblMessage ORDER BY fldCh"));
    while (st.step()) {
        Message m;
        m.ch = st.columnInt(0);
        m.type = st.columnInt(1);
        m.kind = st.columnText(2);
        m.name = st.columnText(3);
        m.comment = st.columnText(4);
        m.fileName = st.columnText(5);
        m.use = st.columnBool(6);
        m.necessary = st.columnBool(7);
        m.ansTrans = st.columnBool(8);
        m.ansTree = st.columnBool(9);
        m.treeAnsOnly = st.columnBool(10);
        m.transOnly = st.columnBool(11);
        m.ansOnly = st.columnBool(12);
        m.operation = st.columnBool(13);
        out[m.ch] = m;
    }
    return out;
}

bool isListed(const Message& m, int iTab, int iTreeLevel, int iAnsMode)
{
    bool typeOk = false;
    switch (iTab) {
    case tabCommon: typeOk = m.type == 1 || m.type == 2; break;
    case tabAnsTrans: typeOk = m.type == 3; break;
    // Level 0 takes the three tree types 4 to 6 together, any other level just the type of the
    // same number.
    case tabTree: typeOk = iTreeLevel ? m.type == iTreeLevel : (m.type >= 4 && m.type <= 6); break;
    case tabAnsOnly: typeOk = m.type == 9; break;
    case tabCall: typeOk = m.type == 7; break;
    case tabArrival: typeOk = m.type == 8; break;
    default: break;
    }
    if (!typeOk)
        return false;
    switch (iAnsMode) {
    case 1: return m.ansTrans;
    case 2: return m.ansTree;
    case 3: return m.transOnly;
    case 4: return m.ansOnly;
    default: return true;
    }
}

int printNumber(int iTab)
{
    // Indexed by the Tab enum, so the order has to follow it: tabAnsOnly is 3 and gives 9, tabCall
    // is 4 and gives 7.
    static const int numbers[kTabs] = {1, 3, 4, 9, 7, 8};
    return iTab >= 0 && iTab < kTabs ? numbers[iTab] : 0;
}

bool countsInTotal(const Message& m) { return m.type != 0 && m.type != 10 && m.type != 11; }

// Builds the condition from fixed literals and a tree level number, with no text from the user,
// because the callers insert it into their statements unescaped.
QString sectionCondition(int iCh, int iTreeLevel, int iAnsMode, bool fBulk)
{
    if (iCh >= 1 && iCh <= 10)
        return (iAnsMode == 4 && !fBulk) ? QStringLiteral("fldType IN (1, 2) AND fldAnsOnly <> 0")
                                         : QStringLiteral("fldType IN (1, 2)");
    // The restriction applies only when it equals the channel's own level. Channel 25 with
    // iTreeLevel 5 gives "fldType = 5", but with 0 or 4 it gives all three tree types.
    const auto tree = [&](int level) {
        return iTreeLevel == level ? QStringLiteral("fldType = %1").arg(level) : QStringLiteral("fldType IN (4, 5, 6)");
    };
    if (iCh >= 11 && iCh <= 15)
        return QStringLiteral("fldType = 3");
    if (iCh == 20)
        return tree(4);
    if (iCh >= 21 && iCh <= 29)
        return tree(5);
    if (iCh >= 31 && iCh <= 60)
        return tree(6);
    if (iCh >= 61 && iCh <= 69)
        return QStringLiteral("fldType = 7");
    if (iCh >= 71 && iCh <= 79)
        return QStringLiteral("fldType = 8");
    if (iCh >= 81 && iCh <= 89)
        return QStringLiteral("fldType = 9");
    return {};
}

TextFilter limitMessageText(const QString& sText)
{
    TextFilter f;
    f.text = dest::dropNonCp932(sText);
    // A shorter text means that characters were dropped.
    f.beep = f.text.size() != sText.size();
    // The limit counts bytes, not characters: 250 double-byte characters fill it exactly and one
    // more is cut off.
    if (gfniLenB(f.text) > kMaxTextBytes) {
        f.text = gfnsLeftB(f.text, kMaxTextBytes);
        // If the cut falls between a carriage return and its line feed, the return is left alone
        // at the end. Removing it drops the line break as a whole.
        if (f.text.endsWith(u'\r'))
            f.text.chop(1);
        f.beep = true;
    }
    return f;
}

bool pfnfSetMessageData(int iCh, const QString& sText, const QString& sPath, bool fFile)
{
    const QString column = fFile ? QStringLiteral("fldFileName") : QStringLiteral("fldComment");
    // A column name cannot be a bound parameter, so it is inserted from one of two literals, while
    // the channel and the new value are bound.
    auto st = gdbData.prepare(QStringLiteral("SELECT %1 FROM tblMessage WHERE fldCh = ?1").arg(column));
    st.bind(1, iCh);
    if (!st.step()) {
        gsbErrorMsg(QStringLiteral("指定メッセージチャンネルがない（pfnfSetMessageData）"), true);
        return false;
    }
    // An empty field is filled without a question. A refusal returns false before anything is
    // written or gfDataChange is raised.
    if (!st.columnText(0).isEmpty() && gfniMsgBox(msgno::ConfirmOverwrite) != vbYes)
        return false;
    const QString value = dest::trimRight(fFile ? sPath : sText);
    gdbData.exec(QStringLiteral("UPDATE tblMessage SET %1 = ?1 WHERE fldCh = ?2").arg(column), value, iCh);
    gfDataChange = true;
    return true;
}

bool pfnfDelMessageData(int iCh, bool fFile)
{
    const QString column = fFile ? QStringLiteral("fldFileName") : QStringLiteral("fldComment");
    // An UPDATE that matches no row succeeds silently, so the row's existence is checked first,
    // and before the user is asked.
    if (gdbData.scalarInt(QStringLiteral("SELECT COUNT(*) FROM tblMessage WHERE fldCh = ?1"), iCh) == 0) {
        ui().beep();
        return false;
    }
    if (gfniMsgBox(fFile ? msgno::UnassignSoundFile : msgno::ConfirmDelete) != vbYes)
        return false;
    gdbData.exec(QStringLiteral("UPDATE tblMessage SET %1 = '' WHERE fldCh = ?1").arg(column), iCh);
    gfDataChange = true;
    return true;
}

void psbSaveMessageUse(const std::vector<int>& checked)
{
    JoinedTransaction tx(gdbData);
    // Clears first and sets the ticked channels afterwards, so a box missing from checked ends up
    // 0. Rows whose fldNecessary is 0 are not cleared and keep their value unless ticked. Both
    // steps share one transaction because the state between them has the ticks missing.
    gdbData.exec(QStringLiteral("UPDATE tblMessage SET fldUse = 0 WHERE fldType IN (1, 2, 9) AND fldNecessary <> 0"));
    // The channel ranges in the condition make a ticked channel outside the check-box rows a
    // no-op.
    auto st = gdbData.prepare(QStringLiteral(
        "UPDATE tblMessage SET fldUse = 1 WHERE fldCh = ?1 AND ((fldCh BETWEEN 1 AND 10) OR (fldCh BETWEEN 81 AND 89))"));
    for (int ch : checked) {
        // The statement is prepared once and run for each channel; it has to be reset before it
        // accepts a new binding.
        st.reset();
        st.bind(1, ch);
        st.run();
    }
    tx.commit();
    gfDataChange = true;
}

void deleteSection(const QString& sCondition, bool fFile)
{
    // Without this return the statement would end in a bare WHERE, which is a syntax error.
    if (sCondition.isEmpty())
        return;
    gdbData.exec(QStringLiteral("UPDATE tblMessage SET %1 = '' WHERE %2")
                     .arg(fFile ? QStringLiteral("fldFileName") : QStringLiteral("fldComment"), sCondition));
    gfDataChange = true;
}

void resetSection(const QString& sCondition, bool fFile)
{
    if (sCondition.isEmpty())
        return;
    const QString column = fFile ? QStringLiteral("fldFileName") : QStringLiteral("fldComment");
    // The path is bound, so any folder name (an apostrophe included) works.
    gdbData.attach(gsAppPath + QStringLiteral("Master.dat"), QStringLiteral("src"));
    try {
        // The transaction lives inside the try block, so it is over before either detach below:
        // SQLite refuses to detach a database while a transaction is open.
        sql::Transaction tx(gdbData);
        // The IN test leaves rows alone that Master.dat does not have; otherwise the subquery
        // would give them NULL. IFNULL turns a NULL sample into empty text. The brackets around
        // the condition keep it together if it contains an AND, and the two-argument arg call
        // fills both places of the column name.
        gdbData.exec(QStringLiteral("UPDATE main.tblMessage SET %1 = (SELECT IFNULL(s.%1, '') FROM src.tblMessage AS s "
                                    "WHERE s.fldCh = main.tblMessage.fldCh) "
                                    "WHERE (%2) AND fldCh IN (SELECT fldCh FROM src.tblMessage)")
                         .arg(column, sCondition));
        tx.commit();
    } catch (...) {
        // Needed on failure too: an alias left attached would make the next call fail, since the
        // name src would already be in use.
        gdbData.detach(QStringLiteral("src"));
        throw;
    }
    gdbData.detach(QStringLiteral("src"));
    gfDataChange = true;
}

void assignNumberedFiles(const QString& sFolder, const QString& sCondition)
{
    if (sCondition.isEmpty())
        return;
    const QString folder = gfnsAddBackslash(sFolder);
    // Names on disk by their lower-case form.
    std::map<QString, QString> onDisk;
    const QStringList names = QDir(folder).entryList(QDir::Files | QDir::Readable);
    // When two names differ only in case, emplace keeps the first one and ignores the second.
    for (const QString& n : names)
        onDisk.emplace(n.toLower(), n);
    JoinedTransaction tx(gdbData);
    auto rows = gdbData.prepare(QStringLiteral("SELECT fldCh FROM tblMessage WHERE %1 ORDER BY fldCh").arg(sCondition));
    auto put = gdbData.prepare(QStringLiteral("UPDATE tblMessage SET fldFileName = ?1 WHERE fldCh = ?2"));
    std::vector<int> channels;
    // Collects the channels before the first update, so the SELECT is finished when its table
    // starts to change.
    while (rows.step())
        channels.push_back(rows.columnInt(0));
    for (int ch : channels) {
        // Pads the channel to two digits with zeros: 5 looks for "msg_05.wav" and 81 for
        // "msg_81.wav". The lower-case key finds the file, and the name stored is the one on disk.
        const auto it = onDisk.find(QStringLiteral("msg_%1.wav").arg(ch, 2, 10, QLatin1Char('0')));
        put.reset();
        put.bindAll(it == onDisk.end() ? QString() : folder + it->second, ch);
        put.run();
    }
    tx.commit();
    gfDataChange = true;
}

std::vector<SoundFile> listSoundFiles(const QString& sFolder)
{
    std::vector<SoundFile> out;
    QDir dir(sFolder);
    dir.setNameFilters({QStringLiteral("*.wav")});
    dir.setFilter(QDir::Files);
    dir.setSorting(QDir::Name | QDir::IgnoreCase);
    // The name filter is case-insensitive: "Msg_01.WAV" is listed too.
    for (const QString& name : dir.entryList()) {
        const long count = gfnlGetWaveLength(dir.filePath(name));
        // A length of zero or less keeps the file out of the list.
        if (count > 0)
            out.push_back(SoundFile{name, count});
    }
    return out;
}

QString folderOpenError(const QString& sFolder)
{
    // Opening it is the test: a folder that exists may still refuse a listing.
    const QByteArray native = QFile::encodeName(sFolder);
    // This value serves the empty path, for which opendir is not called.
    int err = ENOENT;
    if (!native.isEmpty()) {
        if (DIR* d = ::opendir(native.constData())) {
            ::closedir(d);
            return {};
        }
        // Taken at once, because a later library call may overwrite errno.
        err = errno;
    }
    return QStringLiteral("フォルダを開けません。\nフォルダ：%1\n").arg(QDir::toNativeSeparators(sFolder))
           + fileErrorCause(err);
}

long storedLengthMs(const QString& sStoredPath)
{
    if (sStoredPath.isEmpty())
        return 0;
    const long count = gfnlGetWaveLength(gfnsGetFullPath(sStoredPath));
    // Eight samples make one millisecond, so 12000 samples give 1500 ms. The division drops any
    // remainder, and a failed or empty file counts as 0.
    return count > 0 ? count / 8 : 0;
}

long totalMs(const std::map<int, Message>& rows)
{
    long total = 0;
    for (const auto& [ch, m] : rows)
        if (countsInTotal(m))
            total += storedLengthMs(m.fileName);
    return total;
}

} // namespace mk::msg
