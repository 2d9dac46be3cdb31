#pragma once
// The destination number editor without widgets: the destination list
// (pool entries 1-50) and the transfer-only list (101-105, shown c1-c5),
// each a grid of ten columns read from tblTelephone, and the register and
// delete commands of their two entry panels. The form shows this state and
// forwards the user's events.
#include "editors/EntryPanel.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <vector>

namespace mk::tel {

// One list: rows 1..count, columns 1-10 of text and cell colours.
class TelList {
public:
    static constexpr int kCols = 10;
    enum Col { cUse = 1, cNo, c3, c4, c5, cGain, cType, cGainValue, cComment, cTelephone };

    explicit TelList(bool fTransOnly);
    bool transOnly() const { return m_transOnly; }
    int rows() const { return m_transOnly ? 5 : 50; }
    // The destination number of row r (r or r + 100).
    int telNo(int r) const { return m_transOnly ? r + 100 : r; }

    QString text(int r, int c) const { return m_text[idx(r, c)]; }
    std::int32_t colour(int r, int c) const { return m_colour[idx(r, c)]; }

    // gsbReadTelData: every row from tblTelephone, with the marks.
    void fill();
    // A registered row (columns 3-10, all white); the use mark stays.
    void writeRow(int r, const TelData& tel, int iChannel);
    // A deleted row: emptied; the transfer-only list keeps its use mark and
    // paints an empty number in use.
    void clearRow(int r);

private:
    static size_t idx(int r, int c) { return static_cast<size_t>((r - 1) * kCols + (c - 1)); }
    void setRow(int r, const TelData& tel, int iChannel, bool fFilled);
    bool m_transOnly;
    std::array<QString, 50 * kCols> m_text;
    std::array<std::int32_t, 50 * kCols> m_colour{};
};

class TelEditor {
public:
    TelEditor();

    // The screen's load: use flags, allowed kinds, both lists.
    void load();
    // The entry with a destination number: 1-50 the destination list on
    // that row, 101-105 the transfer-only list; false for any other number.
    bool enter(int iTelNo);
    // Click of optTelMode(m): the list shown (0 destinations, 1 transfer-only).
    void switchList(int m);
    int telMode() const { return m_telMode; }
    // Click of chkGain.
    void setDetail(bool fOn);
    bool detail() const { return m_detail; }
    // Change of lblRow: loads row r of the shown list.
    void setRow(int r);
    int row() const { return m_row; }

    void cmdSetClick();
    void cmdDeleteClick();
    // Return from the message list with its channel.
    void messageReturn(int iChannel);
    // The channel the arrival guidance's reference button opens.
    int messageChannel() const;

    // The value sent back: the row, negated after a change.
    int backValue() const { return m_dataChange ? -m_row : m_row; }
    bool dataChange() const { return m_dataChange; }

    TelList& list(int m) { return m == 0 ? m_dest : m_transOnly; }
    const TelList& shownList() const { return m_telMode == 1 ? m_transOnly : m_dest; }

    // Panel 0 (destinations): the shared entry panel; panel 1 below.
    gs::EntryPanel panel;
    QString comment4, tel4;
    int arrivalIndex = 0;                 // in arrivalEntries()
    static QStringList arrivalEntries();  // "OFF", 71-77
    // Talk gains offered (values): 0-3 in service mode, else 1-2.
    static std::vector<int> gainChoices();
    int gain[2] = {2, 2};
    // Panel 0 accepts input only with the detail toggle on.
    bool panelEditable() const { return m_telMode == 1 || m_detail; }
    QString focus;

private:
    void loadTransOnlyRow(int r);
    void loadDestRow(int r);
    int offeredGain(int iGain, bool fBeep);

    TelList m_dest{false};
    TelList m_transOnly{true};
    int m_telMode = 0;
    int m_row = 0;
    bool m_detail = false;
    bool m_dataChange = false;
};

} // namespace mk::tel
