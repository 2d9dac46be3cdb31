/*
 * Drives the editing of the telephone destinations in tblTelephone, kept in two lists: numbers
 * from 1 and numbers from 101. load fills both, and setRow copies the chosen row from its list
 * into the entry boxes. cmdSetClick stores the boxes and cmdDeleteClick removes the entry, and
 * both then update the list row themselves instead of reading the table again. m_telMode (1 for
 * the second list) and m_row decide what a command acts on, so a list and row must be chosen
 * first.
 */
#include "editors/TelEditor.h"

#include "store/Database.h"
#include "store/DerivedFlags.h"
#include "store/Globals.h"
#include "store/MsgBox.h"
#include "store/SettingState.h"
#include "store/StoreTransaction.h"
#include "store/TelData.h"
#include "store/UiPort.h"
#include "store/Vocabulary.h"

namespace mk::tel {
namespace {

// The shared panel loads step rows only in the group editor.
const gs::StepGrid& noGrid()
{
    // A function static lives until the program ends, so the reference stays valid however long
    // the panel holds it.
    static const gs::StepGrid g;
    return g;
}

// Leaves the number at 0; cmdSetClick fills it in before storing.
TelData kind4(const QString& comment, const QString& telephone, int gain)
{
    return TelData{0, comment, telephone, 4, static_cast<std::uint8_t>(gain)};
}

} // namespace

// Lists ---------------------------------------------------------------------------

TelList::TelList(bool fTransOnly)
    : m_transOnly(fTransOnly)
{
    m_colour.fill(gs::kWhite);
    for (int r = 1; r <= rows(); ++r)
        m_text[idx(r, cNo)] = m_transOnly ? QStringLiteral("c%1").arg(r) : QString::number(r);
}

// Rewrites the cells from c3 on and leaves the use mark to fill and clearRow. The meaning of cType
// differs between the lists: the first holds the destination kind, the second the arrival message
// channel, or 255 for a row without a number.
void TelList::setRow(int r, const TelData& tel, int iChannel, bool fFilled)
{
    for (int c = c3; c <= kCols; ++c) {
        m_text[idx(r, c)].clear();
        m_colour[idx(r, c)] = gs::kWhite;
    }
    auto set = [&](int c, const QString& s) { m_text[idx(r, c)] = s; };
    if (m_transOnly) {
        // The second list shows its filled rows as kind 4, since their stored type field carries a
        // channel instead of a kind.
        const TelData t = fFilled ? kind4(tel.Comment, tel.Telephone, tel.TalkGain) : TelData{0, tel.Comment, tel.Telephone, 255, tel.TalkGain};
        set(c3, gfnsGetTelStr(t));
        set(c4, gfnsGetTelShow(t));
        set(c5, fFilled ? gfnsGetMessageName(iChannel, 7) : QString());
        set(cGain, gfnsGetTalkGainName(t));
        set(cType, QString::number(fFilled ? iChannel : 255));
    } else {
        set(c3, gfnsGetTelTypeName(tel.TelType));
        set(c4, gfnsGetTelStr(tel));
        set(c5, gfnsGetTelShow(tel));
        set(cGain, gfnsGetTalkGainName(tel));
        set(cType, QString::number(tel.TelType));
    }
    set(cGainValue, QString::number(tel.TalkGain));
    set(cComment, tel.Comment);
    set(cTelephone, tel.Telephone);
}

void TelList::fill()
{
    for (int r = 1; r <= rows(); ++r) {
        m_text[idx(r, cUse)].clear();
        m_colour[idx(r, cUse)] = gs::kWhite;
        setRow(r, TelData{}, 0, false);
        // setRow writes a number here even for an empty entry. Blanking both cells keeps a row
        // without a database record apart from one with stored zeros.
        m_text[idx(r, cType)].clear();
        m_text[idx(r, cGainValue)].clear();
    }
    auto st = gdbData.prepare(QStringLiteral(
        "SELECT fldTelNo, fldComment, fldTelephone, fldTelType, fldTalkGain, fldUse FROM tblTelephone "
        "WHERE fldTelNo BETWEEN ?1 AND ?2 ORDER BY fldTelNo"));
    st.bindAll(telNo(1), telNo(rows()));
    while (st.step()) {
        // Turns the stored number into a grid row: 103 becomes row 3 of the second list.
        const int r = st.columnInt(0) - (m_transOnly ? 100 : 0);
        TelData t{static_cast<std::uint8_t>(st.columnInt(0)), st.columnText(1), st.columnText(2),
                  static_cast<std::uint8_t>(st.columnInt(3)), static_cast<std::uint8_t>(st.columnInt(4))};
        const bool used = st.columnBool(5);
        const bool filled = !t.Telephone.trimmed().isEmpty();
        // The type field goes in twice, because for the second list it is the channel to show.
        setRow(r, t, t.TelType, filled);
        m_text[idx(r, cUse)] = gfnsGetMark(used);
        // Second list: the number cell is marked when the row is in use without a number, or has a
        // number while glTransLine is 10.
        if (m_transOnly) {
            if ((used && !filled) || (filled && glTransLine == 10))
                m_colour[idx(r, c4)] = gs::kLightRed;
        } else if (!filled) {
            // First list: a row without a number is marked only when it is in use. With a number,
            // kind 4 conflicts with glTransLine 10, and kinds 0 to 3 are compared with the answer
            // line.
            if (used)
                m_colour[idx(r, c5)] = gs::kLightRed;
        } else if (t.TelType == 4) {
            if (glTransLine == 10)
                m_colour[idx(r, c3)] = gs::kLightRed;
        } else if (t.TelType <= 3) {
            m_colour[idx(r, c3)] = gs::kindSuitsAnswerLine(t.TelType, glAnsLine) ? gs::kWhite : gs::kLightRed;
        }
    }
}

// Leaves the cells from c3 on white; the comparison with the line settings happens in fill.
void TelList::writeRow(int r, const TelData& tel, int iChannel) { setRow(r, tel, iChannel, true); }

void TelList::clearRow(int r)
{
    setRow(r, TelData{0, {}, {}, 255, 0}, 0, false);
    m_colour[idx(r, cUse)] = gs::kWhite;
    // The first list loses its use mark, as cmdDeleteClick also deletes the steps that use the
    // entry. The second list keeps the mark, so a row still in use turns light red at once, as
    // fill would paint it.
    if (!m_transOnly)
        m_text[idx(r, cUse)].clear();
    else if (m_text[idx(r, cUse)] == gfnsGetMark(true))
        m_colour[idx(r, c4)] = gs::kLightRed;
}

// Editor ------------------------------------------------------------------------------

TelEditor::TelEditor()
    : panel(noGrid())
{
    panel.hasDisconnectTab = false;
}

QStringList TelEditor::arrivalEntries() { return gs::guidanceEntries(71, 77); }

std::vector<int> TelEditor::gainChoices() { return gfService ? std::vector<int>{0, 1, 2, 3} : std::vector<int>{1, 2}; }

void TelEditor::load()
{
    // Stands before the fills because they copy tblTelephone and would not show a later change.
    recompute::telEditorLoad();
    // loadDestRow asks the panel which kinds are allowed, so this has to be set before a row is
    // loaded.
    panel.setAllowedKinds(dest::allowedKinds(glAnsLine, glTransLine));
    m_dest.fill();
    m_transOnly.fill();
    m_dataChange = false;
}

// Numbers 101 to 105 open rows 1 to 5 of the second list, 1 to 50 the same rows of the first. Any
// other number returns false and leaves list and row as they were.
bool TelEditor::enter(int iTelNo)
{
    if (iTelNo >= 101 && iTelNo <= 105) {
        switchList(1);
        setRow(iTelNo - 100);
        return true;
    }
    if (iTelNo >= 1 && iTelNo <= 50) {
        switchList(0);
        setRow(iTelNo);
        return true;
    }
    return false;
}

void TelEditor::switchList(int m)
{
    m_telMode = m;
    setDetail(false);
    // setRow returns early when the row does not change. Without this reset, going from row 1 of
    // one list to row 1 of the other would leave the old values in the boxes.
    m_row = 0;
    setRow(1);
}

void TelEditor::setDetail(bool fOn) { m_detail = fOn; }

// Replaces a gain that is not among the choices by the default. With gfService off, a stored 3 is
// not offered, so it beeps when fBeep is set and the default is used.
int TelEditor::offeredGain(int iGain, bool fBeep)
{
    const auto offered = gainChoices();
    if (std::find(offered.begin(), offered.end(), iGain) != offered.end())
        return iGain;
    if (fBeep)
        ui().beep();
    return gs::EntryPanel::kDefaultTalkGain;
}

void TelEditor::setRow(int r)
{
    if (r == m_row)
        return;
    // The row is remembered even when it is out of range, so the commands check the range again.
    m_row = r;
    if (r <= 0 || r > shownList().rows())
        return;
    if (m_telMode == 1)
        loadTransOnlyRow(r);
    else
        loadDestRow(r);
}

void TelEditor::loadTransOnlyRow(int r)
{
    const TelList& l = m_transOnly;
    comment4.clear();
    tel4.clear();
    panel.setTelNo(QString::number(r + 100));
    const QString number = l.text(r, TelList::cTelephone).trimmed();
    if (!number.isEmpty()) {
        tel4 = number;
        comment4 = dest::trimRight(l.text(r, TelList::cComment));
        gain[1] = offeredGain(l.text(r, TelList::cGainValue).toInt(), true);
        const int ch = l.text(r, TelList::cType).toInt();
        if (ch >= 71 && ch <= 77) {
            // Channel 71 sits at index 1 of the arrival entries, so 73 becomes 3. Index 0 is the
            // state without a channel.
            arrivalIndex = ch - 70;
        } else {
            // Channel 0 is the regular case of no message and stays silent; other numbers outside
            // 71 to 77 beep before the selection falls back to 0.
            if (ch != 0)
                ui().beep();
            arrivalIndex = 0;
        }
    } else {
        arrivalIndex = 0;
        gain[1] = gs::EntryPanel::kDefaultTalkGain;
    }
    focus = QStringLiteral("txtComment_4");
}

void TelEditor::loadDestRow(int r)
{
    const TelList& l = m_dest;
    panel.comment.fill(QString());
    panel.tel.fill(QString());
    // The panel's own loader reads the row; the list holds the same values.
    panel.setTelNo(QStringLiteral("0"));
    const QString number = l.text(r, TelList::cTelephone).trimmed();
    if (!number.isEmpty()) {
        TelData t{static_cast<std::uint8_t>(r), l.text(r, TelList::cComment), l.text(r, TelList::cTelephone),
                  static_cast<std::uint8_t>(l.text(r, TelList::cType).toInt()),
                  static_cast<std::uint8_t>(l.text(r, TelList::cGainValue).toInt())};
        // The panel counts kinds from 1, with 0 for none, hence the added 1.
        panel.setTelType(t.TelType + 1);
        QStringList num, name;
        // Kind 0 packs two numbers into one field and two names into another, which are split over
        // boxes 0 and 1; a missing second part gives an empty box. Kind 1 uses box 2, and kinds 2
        // to 4 share box 3.
        switch (t.TelType) {
        case 0:
            gfnfSplitTelephone(t.Telephone, num);
            gfnfSplitTelephone(t.Comment, name);
            panel.tel[0] = num.value(0);
            panel.tel[1] = num.value(1);
            panel.comment[0] = name.value(0);
            panel.comment[1] = name.value(1);
            break;
        case 1:
            panel.tel[2] = t.Telephone.trimmed();
            panel.comment[2] = dest::trimRight(t.Comment);
            break;
        case 2: case 3: case 4:
            panel.tel[3] = t.Telephone.trimmed();
            panel.comment[3] = dest::trimRight(t.Comment);
            break;
        default: break;
        }
        // Only kind 4 takes its gain from the row.
        gain[0] = t.TelType == 4 ? offeredGain(t.TalkGain, true) : gs::EntryPanel::kDefaultTalkGain;
    } else {
        const int shown = panel.appliedKind();
        // An empty row keeps the kind now shown if it is still allowed and checked. Otherwise the
        // lowest allowed kind from 0 to 4 is chosen; if there is none, first stays -1 and the
        // panel receives 0.
        if (shown < 0 || !(panel.allowed(shown) && panel.kindChecked(shown))) {
            int first = -1;
            for (int k = 0; k <= 4 && first < 0; ++k)
                if (panel.allowed(k))
                    first = k;
            panel.setTelType(first + 1);
        }
        gain[0] = gs::EntryPanel::kDefaultTalkGain;
    }
    if (m_detail) {
        const QString box = gs::EntryPanel::firstBoxOf(panel.appliedKind());
        focus = box;
    } else {
        // Nothing to edit: the list keeps the focus, never 削除, which Enter
        // would press.
        focus = QStringLiteral("sstTel_0");
    }
}

void TelEditor::cmdSetClick()
{
    const int r = m_row;
    if (r <= 0 || r > shownList().rows())
        return;
    TelData t;
    int channel = 0;
    if (m_telMode == 1) {
        t = kind4(dest::trimRight(comment4), dest::trimRight(tel4), gain[1]);
        channel = gfniGetNumber(arrivalEntries().value(arrivalIndex));
    } else {
        panel.talkGain = gain[0];
        t = panel.destination();
    }
    // A non-zero result is the number of the message to show, and nothing has been written at this
    // point.
    if (const int refusal = dest::checkDestination(t)) {
        gfniMsgBox(refusal);
        return;
    }
    t.TelNo = static_cast<std::uint8_t>(shownList().telNo(r));
    // Two copies are needed in the second list: the stored one carries the channel in its type
    // field, while t keeps kind 4 for the display. Row 2 with channel 73 is stored as number 102
    // with type 73.
    TelData stored = t;
    if (m_telMode == 1)
        stored.TelType = static_cast<std::uint8_t>(channel);
    if (!pfnfSetTelData(stored))
        return;
    m_dataChange = true;
    list(m_telMode).writeRow(r, m_telMode == 1 ? t : stored, channel);
    // The second list moves on to the next row after a successful write; on its last row the
    // selection stays.
    if (m_telMode == 1 && r < m_transOnly.rows())
        setRow(r + 1);
    focus = m_telMode == 1 ? QStringLiteral("txtComment_4") : gs::EntryPanel::firstBoxOf(panel.appliedKind());
}

void TelEditor::cmdDeleteClick()
{
    const int r = m_row;
    if (r <= 0 || r > shownList().rows())
        return;
    const int no = shownList().telNo(r);
    // The entry and the steps that use it go together.
    JoinedTransaction tx(gdbData);
    // On false nothing is committed, and the list row and the boxes stay as they are.
    if (pfnfDelTelData(no, 0)) {
        m_dataChange = true;
        // Group steps are removed only for entries of the first list.
        if (m_telMode == 0) {
            gdbData.exec(QStringLiteral("DELETE FROM tblGroupStep WHERE fldTransNo = ?1"), no);
            // Read straight after the DELETE, since another changing statement would replace the
            // count. Without deleted steps there is nothing to recompute.
            if (gdbData.changes() > 0) {
                gfDataChange = true;
                recompute::telEditorDelete();
            }
        }
        tx.commit();
        list(m_telMode).clearRow(r);
        // Makes setRow load the same row again, so the boxes show the emptied entry.
        m_row = 0;
        setRow(r);
    }
    focus = m_telMode == 1 ? QStringLiteral("txtComment_4")
                           : (panel.appliedKind() >= 0 ? QStringLiteral("optKind_%1").arg(panel.appliedKind()) : QString());
}

void TelEditor::messageReturn(int iChannel)
{
    const QString text = gfnsGetMessageName(iChannel, -1);
    // A channel without a name, or with one that is not among the arrival entries, leaves the
    // selection unchanged.
    if (text.isEmpty())
        return;
    const int i = static_cast<int>(arrivalEntries().indexOf(text));
    if (i >= 0)
        arrivalIndex = i;
}

int TelEditor::messageChannel() const
{
    const int ch = gfniGetNumber(arrivalEntries().value(arrivalIndex));
    // With no message selected the result is 71, the first arrival channel, so the caller never
    // receives 0.
    return ch == 0 ? 71 : ch;
}

} // namespace mk::tel
