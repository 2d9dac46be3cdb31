#pragma once
// What the main menu decides without a display: which answer modes the line
// settings allow, the five menu settings of the set, the button hints of
// Master.dat and the access code typed on the End button.
#include <QMetaType>
#include <QString>

#include <array>
#include <optional>

namespace mk {

// Menu buttons by index, as the hint rows map to them.
enum MenuButton : int {
    btnEnd = 0,
    btnAnsTrans = 1,
    btnAnsTree = 2,
    btnTransOnly = 3,
    btnAnsOnly = 4,
    btnTimer = 5,
    btnMessage = 6,
    btnCard = 7,
};
inline constexpr int kMenuButtons = 8;

// The catalogue message that refuses switching answer mode iIndex (1-4) on
// under the loaded line settings (103 or 107), 0 when it is allowed.
int answerModeRefusal(int iIndex);

// Settings 202-206 of the set open in gdbData, read in one pass before any
// box reacts to them. Index 1-4 the answer modes, 5 the schedule.
std::array<bool, 6> readMenuModes();

// Stores a menu setting (202-206) in the working database (opened and closed
// here) and reloads the settings globals when the stored value changed.
// True when it changed.
bool storeMenuSetting(int iSetNo, bool fOn);

// The button index a hint row of set number iSetNo belongs to, -1 for none.
int hintButton(int iSetNo);
// The hints of the buttons by index, from the data folder's Master.dat
// (empty where no row). A database error is reported, and none are given.
std::array<QString, kMenuButtons> readMenuHints();
// The same from the Master.dat at sMasterPath; throws sql::Error.
std::array<QString, kMenuButtons> readMenuHintsFrom(const QString& sMasterPath);

// What the menu shows of Master.dat, as the start reads it for the menu.
struct MenuTexts {
    std::array<QString, kMenuButtons> hints;
    QString debugCode;
    // "最後に開いたファイル" for the choice of the set; none when the row
    // is missing.
    std::optional<QString> lastFile;
};
// All of it from the Master.dat at sMasterPath, on one connection; throws
// sql::Error.
MenuTexts readMenuTexts(const QString& sMasterPath);

// The access code of the End button as Master.dat holds it: its default when
// the row is missing or unreadable, empty (off) when the row is empty.
QString readDebugCode();
QString readDebugCode(const QString& sMasterPath);

// The keys typed on the End button. The buffer is never cut from the front:
// a wrong first key fills it up until it passes the code's length.
class KeyBuffer {
public:
    explicit KeyBuffer(QString code) : m_code(std::move(code)) {}
    // Backspace, or debug mode on: empties the buffer.
    void clear() { m_buffer.clear(); }
    // Appends one character; true when the buffer now equals the code.
    bool type(QChar c);
    // Empties the buffer when it has passed the code's length.
    void trim()
    {
        if (m_buffer.size() > m_code.size())
            m_buffer.clear();
    }
    int size() const { return static_cast<int>(m_buffer.size()); }

private:
    QString m_code;
    QString m_buffer;
};

} // namespace mk

Q_DECLARE_METATYPE(mk::MenuTexts)
