/*
 * Supplies the main menu with its refusals, on/off states, hint texts and debug code. States are
 * read from and written to the working database, while hints and the code come from a separate
 * read-only connection to Master.dat. A stored change reloads the settings globals, which
 * answerModeRefusal consults on the next press. The readers taking a path for hints or menu texts
 * let database errors through; readMenuHints and readDebugCode catch them and fall back.
 */
#include "shell/MainMenu.h"

#include "store/Database.h"
#include "store/ErrorReport.h"
#include "store/Globals.h"
#include "store/Options.h"
#include "store/SetData.h"
#include "store/SettingData.h"
#include "store/SettingState.h"

#include <QFileInfo>

namespace mk {
namespace {
const QString kDefaultDebugCode = QStringLiteral("TBJLWFP-Qniuy");
}

// Returns 0 when the mode may be chosen. With glTransLine 10 and glAnsLine 1, btnTransOnly is
// refused but btnAnsTrans is not.
int answerModeRefusal(int iIndex)
{
    if (iIndex == btnTransOnly && glTransLine == 10)
        return msgno::NoTransLine;
    if (iIndex == btnAnsTrans && glAnsLine == 3 && glTransLine == 10)
        return msgno::NoLineToTransfer;
    return 0;
}

std::array<bool, 6> readMenuModes()
{
    std::array<bool, 6> modes{};
    sql::Statement st = gdbData.prepare(QStringLiteral(
        "SELECT fldSetNo, fldValue FROM tblSetting WHERE fldSetType = 6 ORDER BY fldSetType, fldOrder, fldSetNo"));
    while (st.step()) {
        const int setNo = st.columnInt(0);
        // The slot is the number less 201, so 203 fills slot 2. Slots without a row stay false.
        if (setNo >= setno::AnsTrans && setNo <= setno::Timer)
            modes[static_cast<size_t>(setNo - 201)] = st.columnInt64(1) != 0;
    }
    return modes;
}

bool storeMenuSetting(int iSetNo, bool fOn)
{
    // A connection the caller already had open stays open; one opened here is closed again after
    // the globals are reloaded.
    const bool wasOpen = gdbData.isOpen();
    if (!wasOpen)
        gsbOpenDataBase(gdbData, gsAppPath + kWorkDbName);
    SetData d;
    d.SetNo = static_cast<std::uint8_t>(iSetNo);
    d.Value = fOn ? 1 : 0;
    const bool changed = gfnfSetSettingData(d);
    if (changed)
        gsbGetSettingData();
    if (!wasOpen)
        gsbCloseDataBase(gdbData);
    return changed;
}

int hintButton(int iSetNo)
{
    switch (iSetNo) {
    case setno::AnsTrans: return btnAnsTrans;
    case setno::AnsTree: return btnAnsTree;
    case setno::TransOnly: return btnTransOnly;
    case setno::AnsOnly: return btnAnsOnly;
    case setno::Timer: return btnTimer;
    case setno::MenuMessage: return btnMessage;
    case setno::MenuCard: return btnCard;
    case setno::MenuEnd: return btnEnd;
    default: return -1;
    }
}

namespace {

std::array<QString, kMenuButtons> hintsOf(sql::Database& db)
{
    std::array<QString, kMenuButtons> hints;
    sql::Statement st = db.prepare(QStringLiteral(
        "SELECT fldSetNo, fldHint FROM tblSetting WHERE fldSetType IN (6, 8) ORDER BY fldSetType, fldOrder, fldSetNo"));
    while (st.step()) {
        // Rows without a button give -1 and are skipped, since -1 must not become an index.
        const int b = hintButton(st.columnInt(0));
        if (b >= 0)
            hints[static_cast<size_t>(b)] = st.columnText(1);
    }
    return hints;
}

QString debugCodeOf(sql::Database& db)
{
    // The default replaces a missing entry only; a blank entry stays empty.
    const std::optional<QString> code = opt::value(db, opt::kDebugCode);
    return code ? code->trimmed() : kDefaultDebugCode;
}

} // namespace

std::array<QString, kMenuButtons> readMenuHintsFrom(const QString& sMasterPath)
{
    sql::Database db;
    db.open(sMasterPath, sql::Database::Mode::ReadOnly);
    return hintsOf(db);
}

MenuTexts readMenuTexts(const QString& sMasterPath)
{
    // One connection serves the three reads.
    sql::Database db;
    db.open(sMasterPath, sql::Database::Mode::ReadOnly);
    return {hintsOf(db), debugCodeOf(db), opt::value(db, opt::kLastFile)};
}

std::array<QString, kMenuButtons> readMenuHints()
{
    try {
        return readMenuHintsFrom(gsAppPath + kMasterDbName);
    } catch (const sql::Error& e) {
        // Hints are a help only; the menu works without them.
        gsbErrorMsg({}, false, Failure{e.code(), e.message()});
    }
    return {};
}

QString readDebugCode() { return readDebugCode(gsAppPath + kMasterDbName); }

QString readDebugCode(const QString& master)
{
    if (!QFileInfo(master).isFile())
        return kDefaultDebugCode;
    try {
        sql::Database db;
        db.open(master, sql::Database::Mode::ReadOnly);
        return debugCodeOf(db);
    } catch (const sql::Error&) {
        // A broken Master.dat is the start-up checks' to report.
    }
    return kDefaultDebugCode;
}

bool KeyBuffer::type(QChar c)
{
    // The whole buffer must equal the code, so a wrong first key prevents a match until the buffer
    // is emptied. An empty code never matches.
    m_buffer.append(c);
    return !m_code.isEmpty() && m_buffer == m_code;
}

} // namespace mk
