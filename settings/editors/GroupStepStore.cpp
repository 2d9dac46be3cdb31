/*
 * Reads groups and steps for the group editor and carries out the writes behind its commands, all
 * on the shared gdbData. Label reads adjust the stored flags to gfTwoStep and gfTreeAnsOnly, so
 * what the screen shows can differ from the columns. Registering a step checks the destination,
 * obtains its number and then stores the step through the same routine that asks before an
 * overwrite, all under one savepoint with copies of the global marks. Clearing a group refreshes
 * the derived flags first, because they decide whether the user is asked and whether steps go too.
 */
#include "editors/GroupStepStore.h"

#include "store/Database.h"
#include "store/DerivedFlags.h"
#include "store/ErrorReport.h"
#include "store/Globals.h"
#include "store/MsgBox.h"
#include "store/SettingState.h"
#include "store/StoreTransaction.h"
#include "store/TextInput.h"
#include "store/UiPort.h"
#include "store/Vocabulary.h"

namespace mk::gs {
namespace {

// These two rows have no disconnect step: storing destination 0 on them means removing the row.
// The comparison is exact, so the text must carry no blanks.
bool isSpecial(const QString& sSelect) { return sSelect == kSelectTimeOut || sSelect == kSelectMisSelect; }

// A unit of work that can be undone whether or not a transaction is already
// open around it.
class Savepoint {
public:
    // A savepoint nests in an open transaction, where a plain BEGIN would fail. If this statement
    // throws, the destructor does not run, so nothing is undone that was never opened.
    explicit Savepoint(sql::Database& db) : m_db(db) { m_db.exec(QStringLiteral("SAVEPOINT groupstep")); }
    // A copy would release or roll back the same savepoint a second time.
    Savepoint(const Savepoint&) = delete;
    Savepoint& operator=(const Savepoint&) = delete;
    ~Savepoint()
    {
        // Leaving the scope without commit, also through an exception, takes the database changes
        // back.
        if (m_open)
            rollback();
    }
    void commit()
    {
        // If RELEASE throws, m_open is still true and the destructor rolls back.
        m_db.exec(QStringLiteral("RELEASE groupstep"));
        m_open = false;
    }
    void rollback() noexcept
    {
        // Called from the destructor, possibly while another exception is unwinding, so a database
        // error must not escape here.
        try {
            m_db.exec(QStringLiteral("ROLLBACK TO groupstep"));
            // ROLLBACK TO undoes the changes but keeps the savepoint on the stack; RELEASE removes
            // it.
            m_db.exec(QStringLiteral("RELEASE groupstep"));
        } catch (const sql::Error&) {
        }
        m_open = false;
    }

private:
    sql::Database& m_db;
    bool m_open = true;
};

// The text kind of gfnsGetMessageName for a group's channel label; 0 for a
// number that has no label.
int labelKind(int g)
{
    if (isPattern(g))
        return 3;
    if (g == kTreeTop)
        return 4;
    if (isTreeLevel2(g))
        return 5;
    if (isTreeLevel3(g))
        return 6;
    if (g == kTestGroup)
        return 10;
    return 0;
}

// The order of the tests is the rule: the tree top ignores all flags, then an error wins over
// everything else. Example: message 12, registered, no error, not answer-only gives light blue;
// the same group without a message gives light red, and with neither message nor registration the
// plain button face, unless fUse is set. Expects the flags already adjusted by readGroups.
std::int32_t labelColour(const GroupLabel& l, bool fError, bool fUse)
{
    if (l.group == kTreeTop)
        return kLightBlue;
    const bool message = l.message != 0;
    if (fError)
        return kLightRed;
    if (l.ansOnly)
        return message && l.registered ? kLightCyan : kLightRed;
    if (fUse && !l.registered)
        return kLightRed;
    if (!message)
        return l.registered ? kLightRed : kButtonFace;
    return l.registered ? kLightBlue : kLightRed;
}

void missingGroup(int g)
{
    gsbErrorMsg(QStringLiteral("pfnfSetGroupData() グループ %1 がない！").arg(g), true);
}

// The six columns a cleared group loses.
const QString kClearColumns = QStringLiteral(
    "fldMessage = 0, fldAnsOnly = 0, fldRegist = 0, fldSetInternal = 0, fldSetExternal = 0, fldSetCallRelay = 0");

} // namespace

QString selectTextOfRow(int iRow)
{
    if (iRow == kRowTimeOut)
        return kSelectTimeOut;
    if (iRow == kRowMisSelect)
        return kSelectMisSelect;
    // No range check: row 0 would become "0", which rowOfSelectText maps back to 0.
    return QString::number(iRow);
}

int rowOfSelectText(const QString& sSelect)
{
    const QString s = trimBlanks(sSelect);
    if (s == kSelectTimeOut)
        return kRowTimeOut;
    if (s == kSelectMisSelect)
        return kRowMisSelect;
    bool ok = false;
    const int n = s.toInt(&ok);
    // "10" and "11" are refused although rows 10 and 11 exist, because those rows are stored under
    // their words, not as digits.
    return ok && n >= 1 && n <= 9 ? n : 0;
}

void GroupStepStore::markChanged()
{
    gfDataChange = true;
    mfDataChange = true;
}

std::vector<GroupLabel> GroupStepStore::readGroups(int g)
{
    // The number of placeholders differs by branch: one for a single group, three for a level-2
    // group with its children, none when every group is read.
    QString where;
    if (isPattern(g) || g == kTreeTop || isTreeLevel3(g) || g == kTestGroup)
        where = QStringLiteral("fldGroupNo = ?1");
    else if (isTreeLevel2(g))
        where = gfTwoStep ? QStringLiteral("fldGroupNo = ?1")
                          : QStringLiteral("fldGroupNo = ?1 OR fldGroupNo BETWEEN ?2 AND ?3");
    else
        where = QStringLiteral("fldGroupNo > 0");
    auto st = gdbData.prepare(QStringLiteral("SELECT fldGroupNo, fldGroupName, fldMessage, fldAnsOnly, fldRegist, "
                                             "fldUse, fldError FROM tblGroup WHERE %1 ORDER BY fldGroupNo")
                                  .arg(where));
    // Binds just the placeholders the chosen condition has. For group 103 in the three-level tree
    // they become 103, 131 and 139.
    for (int i = 1; i <= st.parameterCount(); ++i)
        st.bind(i, i == 1 ? g : i == 2 ? firstChildOf(g) : lastChildOf(g));

    std::vector<GroupLabel> out;
    while (st.step()) {
        GroupLabel l;
        l.group = st.columnInt(0);
        const int kind = labelKind(l.group);
        // Rows such as 110 or 120 lie in the tree's number range but belong to no level, so they
        // produce no label.
        if (kind == 0)
            continue;
        l.name = st.columnText(1);
        l.message = st.columnInt(2);
        l.ansOnly = st.columnBool(3);
        l.registered = st.columnBool(4);
        const bool message = l.message != 0;
        if (l.group == kTreeTop) {
            // The top counts as registered whatever is stored.
            l.registered = true;
        } else if (isTreeLevel2(l.group)) {
            // In the two-step tree level 2 is the last level, so an answer-only group there counts
            // as registered without having steps. In the three-level tree the answer-only state is
            // dropped at this level and the stored registered flag stays.
            if (gfTreeAnsOnly && message) {
                l.ansOnly = true;
                if (gfTwoStep)
                    l.registered = false;
            }
            if (l.ansOnly) {
                if (gfTwoStep)
                    l.registered = true;
                else
                    l.ansOnly = false;
            }
        } else if (isTreeLevel3(l.group)) {
            // When the whole tree only answers, a message alone makes a level-3 group answer-only,
            // and answer-only in turn counts as registered. Example: group 111 with message 12 and
            // both flags stored as 0 ends up with both true, hence light cyan if it has no error.
            if (gfTreeAnsOnly && message) {
                l.ansOnly = true;
                l.registered = false;
            }
            if (l.ansOnly)
                l.registered = true;
        }
        l.text = gfnsGetMessageName(l.message, kind);
        // Must follow the adjustments above, since the colour is chosen from the adjusted flags,
        // while error and use come straight from the row.
        l.colour = labelColour(l, st.columnBool(6), st.columnBool(5));
        out.push_back(l);
    }
    return out;
}

std::vector<StoredStep> GroupStepStore::readSteps(int g)
{
    // Disconnect steps (destination 0) are read without a destination row.
    auto st = gdbData.prepare(QStringLiteral(
        "SELECT s.fldSelectNo, s.fldTransNo, s.fldMsgCall, s.fldMsgArrival, t.fldTelNo, t.fldComment, "
        "t.fldTelephone, t.fldTelType, t.fldTalkGain FROM tblGroupStep s "
        "LEFT JOIN tblTelephone t ON t.fldTelNo = s.fldTransNo AND s.fldTransNo <> 0 "
        "WHERE s.fldGroupNo = ?1 AND (s.fldTransNo = 0 OR t.fldTelNo IS NOT NULL) ORDER BY s.fldSelectNo"));
    st.bind(1, g);
    std::vector<StoredStep> out;
    while (st.step()) {
        StoredStep s;
        s.step.GroupNo = g;
        s.step.SelectNo = st.columnText(0);
        s.step.TransNo = st.columnInt(1);
        s.step.MsgCall = st.columnInt(2);
        s.step.MsgArrival = st.columnInt(3);
        s.tel.TelNo = static_cast<std::uint8_t>(s.step.TransNo);
        // Kind 21 marks a disconnect; the joined columns are NULL for it, so they are not read.
        if (s.step.TransNo == 0) {
            s.tel.TelType = 21;
        } else {
            s.tel.Comment = st.columnText(5);
            s.tel.Telephone = st.columnText(6);
            s.tel.TelType = static_cast<std::uint8_t>(st.columnInt(7));
            s.tel.TalkGain = static_cast<std::uint8_t>(st.columnInt(8));
        }
        out.push_back(s);
    }
    return out;
}

bool GroupStepStore::pfnfSetGroupData(int g, int iChannel, bool fAnsOnly)
{
    auto st = gdbData.prepare(QStringLiteral("SELECT fldMessage, fldAnsOnly FROM tblGroup WHERE fldGroupNo = ?1"));
    st.bind(1, g);
    if (!st.step()) {
        missingGroup(g);
        return false;
    }
    const bool storedAnsOnly = st.columnBool(1);
    // The flag belongs to the last level of the tree shape in use only.
    bool writesFlag = true;
    // Where the flag does not apply, the stored value is kept and fAnsOnly is ignored. Example:
    // group 101 in the three-level tree keeps its flag even when the caller passes true, so only a
    // different channel causes a write.
    if (isTreeLevel2(g))
        writesFlag = !gfTreeAnsOnly && gfTwoStep;
    else if (isTreeLevel3(g))
        writesFlag = !gfTreeAnsOnly && !gfTwoStep;
    const bool newAnsOnly = writesFlag ? fAnsOnly : storedAnsOnly;
    // An unchanged row is not written and sets no change mark, so storing a group merely on
    // leaving it does not make the data look edited. False therefore means either unchanged or
    // missing.
    if (st.columnInt(0) == iChannel && storedAnsOnly == newAnsOnly)
        return false;
    gdbData.exec(QStringLiteral("UPDATE tblGroup SET fldMessage = ?1, fldAnsOnly = ?2 WHERE fldGroupNo = ?3"), iChannel,
                 newAnsOnly, g);
    markChanged();
    return true;
}

bool GroupStepStore::pfnfSetStepData(const StepData& step)
{
    const bool special = isSpecial(step.SelectNo);
    const bool exists = gdbData.scalarInt(QStringLiteral("SELECT COUNT(*) FROM tblGroupStep WHERE fldGroupNo = ?1 "
                                                         "AND fldSelectNo = ?2"),
                                          step.GroupNo, step.SelectNo)
                        > 0;
    if (!exists) {
        // There is no row to remove, so a disconnect here has nothing to do; the beep tells the
        // user.
        if (special && step.TransNo == 0) {
            ui().beep();
            return false;
        }
        gdbData.exec(QStringLiteral("INSERT INTO tblGroupStep (fldGroupNo, fldSelectNo, fldTransNo, fldMsgCall, "
                                    "fldMsgArrival) VALUES (?1, ?2, ?3, ?4, ?5)"),
                     step.GroupNo, step.SelectNo, step.TransNo, step.MsgCall, step.MsgArrival);
        markChanged();
        return true;
    }
    // An existing row is asked about even when the new values are identical, and also when the
    // answer leads to the delete below.
    if (gfniMsgBox(msgno::ConfirmOverwrite) != vbYes)
        return false;
    if (special && step.TransNo == 0)
        gdbData.exec(QStringLiteral("DELETE FROM tblGroupStep WHERE fldGroupNo = ?1 AND fldSelectNo = ?2"), step.GroupNo,
                     step.SelectNo);
    else
        gdbData.exec(QStringLiteral("UPDATE tblGroupStep SET fldTransNo = ?1, fldMsgCall = ?2, fldMsgArrival = ?3 "
                                    "WHERE fldGroupNo = ?4 AND fldSelectNo = ?5"),
                     step.TransNo, step.MsgCall, step.MsgArrival, step.GroupNo, step.SelectNo);
    markChanged();
    return true;
}

bool GroupStepStore::pfnfDelStepData(int g, const QString& sSelect)
{
    // Trimmed so that a padded text still matches the stored fldSelectNo.
    const QString select = trimBlanks(sSelect);
    if (gdbData.scalarInt(QStringLiteral("SELECT COUNT(*) FROM tblGroupStep WHERE fldGroupNo = ?1 AND fldSelectNo = ?2"),
                          g, select)
        == 0) {
        ui().beep();
        return false;
    }
    if (gfniMsgBox(msgno::ConfirmDelete) != vbYes)
        return false;
    gdbData.exec(QStringLiteral("DELETE FROM tblGroupStep WHERE fldGroupNo = ?1 AND fldSelectNo = ?2"), g, select);
    markChanged();
    return true;
}

std::optional<bool> GroupStepStore::pfnvDelGroupData(int g)
{
    // Brings fldRegist up to date before it is read; a stale value could skip the question or
    // leave steps behind.
    setGroupStatus();
    auto st = gdbData.prepare(QStringLiteral("SELECT fldGroupName, fldRegist, fldAnsOnly FROM tblGroup WHERE fldGroupNo = ?1"));
    st.bind(1, g);
    if (!st.step()) {
        missingGroup(g);
        return std::nullopt;
    }
    const QString name = st.columnText(0);
    const bool registered = st.columnBool(1);
    const bool ansOnly = st.columnBool(2);
    // Ends the read before the message box and the writes, so no open cursor on tblGroup is held
    // through them.
    st = sql::Statement();

    if (registered && gfniMsgBox(msgno::DeleteRegisteredContents, name) != vbYes)
        return false;
    JoinedTransaction tx(gdbData);
    // An answer-only group without steps loses only its message and the flag; the other four
    // columns stay as setGroupStatus left them.
    if (!registered && ansOnly)
        gdbData.exec(QStringLiteral("UPDATE tblGroup SET fldMessage = 0, fldAnsOnly = 0 WHERE fldGroupNo = ?1"), g);
    else
        gdbData.exec(QStringLiteral("UPDATE tblGroup SET %1 WHERE fldGroupNo = ?1").arg(kClearColumns), g);
    if (registered) {
        gdbData.exec(QStringLiteral("DELETE FROM tblGroupStep WHERE fldGroupNo = ?1"), g);
        // Only the three-level tree has children below level 2. They are cleared without a further
        // question: for group 102 these are groups 121 to 129 and their steps.
        if (isTreeLevel2(g) && !gfTwoStep) {
            gdbData.exec(QStringLiteral("UPDATE tblGroup SET %1 WHERE fldGroupNo BETWEEN ?1 AND ?2").arg(kClearColumns),
                         firstChildOf(g), lastChildOf(g));
            gdbData.exec(QStringLiteral("DELETE FROM tblGroupStep WHERE fldGroupNo BETWEEN ?1 AND ?2"), firstChildOf(g),
                         lastChildOf(g));
        }
    }
    tx.commit();
    markChanged();
    return true;
}

void GroupStepStore::setGroupStatus() { gsbSetGroupStatus(); }

RegisterResult GroupStepStore::registerStep(int g, int iRow, bool fTree, bool fTest, const TelData& tel, int iMsgCall,
                                            int iMsgArrival)
{
    RegisterResult r;
    r.tel = tel;
    // A disconnect has no number to check and takes no pool entry.
    const bool disconnect = tel.TelType == 21;
    if (!disconnect) {
        // Cleared so that a number left from an earlier destination is not carried into the new
        // registration.
        r.tel.TelNo = 0;
        r.refusal = tel.Telephone.isEmpty() ? msgno::NoTelNumber : !gfnfCheckTelNumber(tel) ? msgno::TelNumberRefused : 0;
        if (r.refusal) {
            gfniMsgBox(r.refusal);
            return r;
        }
    }

    // Everything below is one unit: a refusal or a declined overwrite leaves
    // no trace, not even the pool entry taken for it or a change mark.
    const bool oldData = gfDataChange;
    // The savepoint covers the database only; these globals must be put back by hand, and so are
    // copied before the first write.
    const bool oldMine = mfDataChange;
    const std::int16_t oldCount = giTelCount;
    Savepoint sp(gdbData);
    // Closes the savepoint too, so the destructor has nothing left to do after it.
    auto undo = [&] {
        sp.rollback();
        gfDataChange = oldData;
        mfDataChange = oldMine;
        giTelCount = oldCount;
    };

    if (disconnect) {
        // Starts from an empty record, so name and number typed by the user are not returned with
        // a disconnect.
        r.tel = TelData{};
        r.tel.TelType = 21;
    } else if (fTest) {
        // Rows 1 and 2 give destinations 201 and 202. The record itself is written only after the
        // step is accepted, further down.
        r.tel.TelNo = static_cast<std::uint8_t>(200 + iRow);
    } else {
        if (!pfnfSetTelData(r.tel)) {
            // Undone before the message, so the savepoint is not held open while the user reads
            // it.
            undo();
            r.refusal = msgno::NoDestinationLeft;
            gfniMsgBox(msgno::NoDestinationLeft);
            return r;
        }
        giTelCount = static_cast<std::int16_t>(gfniCountTelData());
    }

    // The tree has a single time-out step, kept under group 100 whichever group is selected;
    // deleteStep applies the same mapping.
    r.step.GroupNo = (iRow == kRowTimeOut && fTree) ? kTreeTop : g;
    r.step.SelectNo = selectTextOfRow(iRow);
    // Read only now, because the number is settled in the branches above; a disconnect gives 0.
    r.step.TransNo = r.tel.TelNo;
    r.step.MsgCall = iMsgCall;
    r.step.MsgArrival = iMsgArrival;
    if (!pfnfSetStepData(r.step)) {
        // Reached when the overwrite is declined or there was nothing to remove. The refusal stays
        // 0, which tells the caller that the destination was not at fault.
        undo();
        return r;
    }
    if (fTest && !pfnfSetTelData(r.tel)) {
        undo();
        return r;
    }
    sp.commit();
    r.stored = true;
    return r;
}

bool GroupStepStore::deleteStep(int g, int iRow, bool fTree)
{
    const int group = (iRow == kRowTimeOut && fTree) ? kTreeTop : g;
    if (!pfnfDelStepData(group, selectTextOfRow(iRow)))
        return false;
    // Runs only after the step is really gone, so a declined question leaves the test destination
    // filled.
    if (group == kTestGroup)
        pfnfDelTelData(200 + iRow, 2);
    return true;
}

// Asks nothing itself; the caller must have confirmed. Any tree group, even a level-3 one, clears
// the whole tree, whereas a pattern clears just itself.
bool GroupStepStore::deleteAll(int g)
{
    JoinedTransaction tx(gdbData);
    if (isPattern(g)) {
        gdbData.exec(QStringLiteral("DELETE FROM tblGroupStep WHERE fldGroupNo = ?1"), g);
        gdbData.exec(QStringLiteral("UPDATE tblGroup SET fldMessage = 0 WHERE fldGroupNo = ?1"), g);
    } else if (isTreeGroup(g)) {
        // Starts at 100 to include the shared time-out step of the top, while the update below
        // starts at 101 and so leaves the top's own message alone.
        gdbData.exec(QStringLiteral("DELETE FROM tblGroupStep WHERE fldGroupNo BETWEEN 100 AND 199"));
        gdbData.exec(QStringLiteral("UPDATE tblGroup SET fldMessage = 0, fldAnsOnly = 0 WHERE fldGroupNo BETWEEN 101 AND 199"));
    } else if (g == kTestGroup) {
        gdbData.exec(QStringLiteral("DELETE FROM tblGroupStep WHERE fldGroupNo = 50"));
        // The test group goes back to channel 93 rather than to no message.
        gdbData.exec(QStringLiteral("UPDATE tblGroup SET fldMessage = 93 WHERE fldGroupNo = 50"));
        // The two destination rows are emptied, not deleted, so later reads still find them.
        gdbData.exec(QStringLiteral("UPDATE tblTelephone SET fldTelephone = '', fldComment = '', fldTelType = 255, "
                                    "fldTalkGain = 0 WHERE fldTelNo IN (201, 202)"));
    } else {
        return false;
    }
    tx.commit();
    gfDataChange = true;
    return true;
}

} // namespace mk::gs
