/*
 * Keeps the state of the destination panel and lets a change of step row, destination number or
 * kind lead on to the next. setStepNo reads the grid row and passes its number to setTelNo, which
 * fills the boxes from the table and passes the kind to setTelType, which selects frame, tab and
 * guidance state. These setters ignore a value they already hold, so a forced reload first goes
 * through another value. Edited text stays in the panel until the caller fetches it with
 * destination().
 */
#include "editors/EntryPanel.h"

#include "store/Database.h"
#include "store/ErrorReport.h"
#include "store/UiPort.h"
#include "store/Vocabulary.h"

namespace mk::gs {
using dest::kDisconnect;
QStringList guidanceEntries(int iFirst, int iLast)
{
    // Channel 0 comes first, so index i stands for channel iFirst + i - 1: in the list 61 to 67,
    // index 3 is channel 63.
    QStringList l{gfnsGetMessageName(0, -1)};
    for (int ch = iFirst; ch <= iLast; ++ch)
        l << gfnsGetMessageName(ch, -1);
    return l;
}

bool readTelRow(int iTelNo, TelData& tel)
{
    auto st = gdbData.prepare(QStringLiteral(
        "SELECT fldComment, fldTelephone, fldTelType, fldTalkGain FROM tblTelephone WHERE fldTelNo = ?1"));
    st.bind(1, iTelNo);
    // Without a row tel keeps what the caller put in it.
    if (!st.step())
        return false;
    tel.TelNo = static_cast<std::uint8_t>(iTelNo);
    tel.Comment = st.columnText(0);
    tel.Telephone = st.columnText(1);
    tel.TelType = static_cast<std::uint8_t>(st.columnInt(2));
    tel.TalkGain = static_cast<std::uint8_t>(st.columnInt(3));
    return true;
}

QString EntryPanel::firstBoxOf(int iKind)
{
    switch (iKind) {
    case 0: return QStringLiteral("txtComment_0");
    case 1: return QStringLiteral("txtComment_2");
    case 2: case 3: case 4: return QStringLiteral("txtComment_3");
    default: return {};
    }
}

bool EntryPanel::allowed(int k) const
{
    return k >= 0 && k < static_cast<int>(m_allowed.size()) && m_allowed[static_cast<size_t>(k)];
}

void EntryPanel::setAllowedKinds(const dest::AllowedKinds& a)
{
    for (int k = 0; k <= 4; ++k)
        m_allowed[static_cast<size_t>(k)] = a.kind[static_cast<size_t>(k)];
    m_tabEnabled[0] = a.tab[0];
    m_tabEnabled[1] = a.tab[1];
    // This comes last because the click looks for an allowed kind. At the first load no kind is
    // set (m_telType 0, m_kindTag -1), so the click also selects the first allowed kind on that
    // tab.
    tabClick(a.firstTab);
}

void EntryPanel::setTestMode(bool fTest)
{
    m_test = fTest;
    if (fTest) {
        m_allowed[21] = false;
        m_tabEnabled[2] = false;
        callList = QStringList{gfnsGetMessageName(0, -1)};
        arrivalList = QStringList{gfnsGetMessageName(94, 10)};
        callIndex = arrivalIndex = 0;
        guidanceEnabled = false;
    } else {
        // Back from the installation test (debug mode switches on the open
        // screen): the guidance lists follow the kind again, as at its choice.
        guidanceEnabled = m_kindTag != kDisconnect;
    }
}

void EntryPanel::fillLists(int r)
{
    if (r <= 9) {
        callList = guidanceEntries(61, 67);
        arrivalList = guidanceEntries(71, 77);
    } else {
        // The two special rows offer one channel per list: 68 and 78 for kRowMisSelect, 69 and 79
        // for the other.
        const int off = r == kRowMisSelect ? 8 : 9;
        callList = guidanceEntries(60 + off, 60 + off);
        arrivalList = guidanceEntries(70 + off, 70 + off);
    }
    // -1 means not chosen yet; setStepNo replaces it with the row's channel or with OFF.
    callIndex = arrivalIndex = -1;
}

void EntryPanel::clearBoxes()
{
    comment.fill(QString());
    tel.fill(QString());
}

int EntryPanel::firstAllowed() const
{
    for (int k : kKinds)
        if (allowed(k))
            return k;
    return -1;
}

void EntryPanel::reloadRow(int r)
{
    m_stepNo = 0;
    setStepNo(r);
}

void EntryPanel::setStepNo(int r)
{
    if (r == m_stepNo)
        return;
    m_stepNo = r;
    if (r <= 0 || r > kRows)
        return;
    if (!m_test) {
        const bool special = r == kRowMisSelect || r == kRowTimeOut;
        m_allowed[21] = special;
        m_tabEnabled[2] = special;
        fillLists(r);
    }
    const bool dial = r <= 9;
    if (m_grid.hasStep(r)) {
        clearBoxes();
        // Passing through 0 makes setTelNo run even when this row has the same destination as the
        // last; 0 itself leaves the boxes alone.
        setTelNo(QStringLiteral("0"));
        setTelNo(QString::number(m_grid.transNo(r)));
        // A channel the row does not offer shows as "OFF" with a beep.
        if (m_test) {
            callIndex = arrivalIndex = 0;
            return finishLoad();
        }
        const int call = m_grid.callChannel(r);
        // Channel 63 on a dial row becomes index 3; the list of a special row has a single
        // channel, found at index 1.
        if (call >= 61 && call <= 69 && (!dial || call <= 67))
            callIndex = dial ? call - 60 : 1;
        else {
            if (call != 0)
                ui().beep();
            callIndex = 0;
        }
        const int arrival = m_grid.arrivalChannel(r);
        if (arrival >= 71 && arrival <= 79 && (!dial || arrival <= 77))
            arrivalIndex = dial ? arrival - 70 : 1;
        else {
            if (arrival != 0)
                ui().beep();
            arrivalIndex = 0;
        }
    } else {
        if (dial) {
            // An empty dial row keeps the kind already checked while it is still allowed. Coming
            // from a disconnect row, kind 21 is no longer allowed and the first allowed kind takes
            // over.
            const int shown = m_telType == 0 ? 0 : m_telType - 1;
            if (!(allowed(shown) && m_checkedKind == shown))
                setTelType(firstAllowed() + 1);
        } else {
            setTelType(kDisconnect + 1);
        }
        setTelNo(QStringLiteral("0"));
        // The empty caption clears the boxes and puts the talk gain back to its default.
        setTelNo(QString());
        if (callIndex < 0)
            callIndex = 0;
        if (arrivalIndex < 0)
            arrivalIndex = 0;
    }
    finishLoad();
}

void EntryPanel::finishLoad()
{
    const QString box = firstBoxOf(m_frame == Frame::None ? -1 : m_checkedKind);
    focus = box.isEmpty() ? QStringLiteral("cmdSet") : box;
}

void EntryPanel::setTelNo(const QString& sCaption)
{
    if (sCaption == m_telNo)
        return;
    m_telNo = sCaption;
    const int n = sCaption.toInt();
    // An empty caption also converts to 0, so the two are told apart here.
    if (n == 0) {
        if (sCaption.isEmpty()) {
            clearBoxes();
            talkGain = kDefaultTalkGain;
        }
        return;
    }
    TelData t;
    if (!readTelRow(n, t)) {
        gsbErrorMsg(QStringLiteral("転送先 %1 が電話番号テーブルにない（lblTelNo_Change）").arg(n), true);
        return;
    }
    switch (t.TelType) {
    case 0: {
        QStringList num, name;
        gfnfSplitTelephone(t.Telephone, num);
        gfnfSplitTelephone(t.Comment, name);
        tel[0] = num.value(0);
        comment[0] = name.value(0);
        tel[1] = num.value(1);
        comment[1] = name.value(1);
        break;
    }
    case 1:
        tel[2] = t.Telephone.trimmed();
        comment[2] = dest::trimRight(t.Comment);
        break;
    case 2: case 3: case 4:
        tel[3] = t.Telephone.trimmed();
        comment[3] = dest::trimRight(t.Comment);
        if (t.TelType == 4)
            talkGain = t.TalkGain <= 3 ? t.TalkGain : kDefaultTalkGain;
        break;
    default: break;
    }
    // The kind follows after the boxes are filled; setTelType may replace it when the line
    // settings do not allow it.
    if (t.TelType != dest::kEmpty)
        setTelType(t.TelType + 1);
}

void EntryPanel::setTelType(int v)
{
    if (v == m_telType)
        return;
    m_telType = v;
    if (v == 0)
        return;
    const int k = v - 1;
    const bool exists = k == kDisconnect || (k >= 0 && k <= 4);
    if (exists && !allowed(k)) {
        ui().beep();
        // The refused value differs from the replacement, so the second call goes through and ends
        // there. With no allowed kind it is setTelType(0), which keeps the frame and applied kind
        // as they were.
        setTelType(firstAllowed() + 1);
        return;
    }
    applyKind(k);
}

void EntryPanel::applyKind(int k)
{
    m_checkedKind = k;
    switch (k) {
    case 0: m_frame = Frame::InBusy; break;
    case 1: m_frame = Frame::Internal; break;
    case 2: case 3: case 4: m_frame = Frame::External; break;
    default: m_frame = Frame::None; break;
    }
    // Selecting the tab runs its click before the kind is remembered, so
    // the click only enables the tab's frame.
    if (const int t = dest::tabOfKind(k); t >= 0)
        tabClick(t);
    const QString box = firstBoxOf(k);
    focus = box.isEmpty() ? QStringLiteral("cmdSet") : box;
    if (k == kDisconnect) {
        callIndex = arrivalIndex = 0;
        guidanceEnabled = false;
    } else {
        guidanceEnabled = !m_test;
    }
    m_kindTag = k;
}

void EntryPanel::tabClick(int t)
{
    m_currentTab = t;
    // While applyKind switches to a new kind, m_telType already holds it and m_kindTag still holds
    // the old one, so this call only moves the tab. On a user's click both agree and a kind is
    // chosen.
    if (m_telType - 1 != m_kindTag)
        return;
    int last = -1;
    for (int k : kKinds) {
        if (!allowed(k) || (k == kDisconnect && !disconnectTabVisible()))
            continue;
        last = k;
        if (dest::tabOfKind(k) == t) {
            setTelType(k + 1);
            return;
        }
    }
    // No allowed kind lives on this tab, so the last allowed one is asked for instead.
    if (last >= 0)
        setTelType(last + 1);
}

QString EntryPanel::nameChanged(int iBox, const QString& sText)
{
    const dest::Filtered f = dest::filterName(sText, iBox);
    if (f.beep)
        ui().beep();
    comment[static_cast<size_t>(iBox)] = f.text;
    return f.text;
}

QString EntryPanel::numberChanged(int iBox, const QString& sText)
{
    // The filter keeps only characters Shift-JIS holds in one byte.
    const dest::Filtered f = dest::filterNumber(sText);
    if (f.beep)
        ui().beep();
    // A cut at the limit makes no beep, unlike in nameChanged.
    tel[static_cast<size_t>(iBox)] = f.text.left(dest::numberLimitChars(iBox));
    return tel[static_cast<size_t>(iBox)];
}

int EntryPanel::callChannel() const { return gfniGetNumber(callList.value(callIndex)); }
int EntryPanel::arrivalChannel() const { return gfniGetNumber(arrivalList.value(arrivalIndex)); }

TelData EntryPanel::destination() const
{
    // A disconnect carries only its kind; text left in the boxes is not passed on.
    if (m_telType - 1 == kDisconnect) {
        TelData t;
        t.TelType = kDisconnect;
        return t;
    }
    dest::PanelText p;
    for (size_t i = 0; i < 4; ++i) {
        p.comment[i] = comment[i];
        p.tel[i] = tel[i];
    }
    return dest::buildDestination(m_telType - 1, p, talkGain);
}

} // namespace mk::gs
