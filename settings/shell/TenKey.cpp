/*
 * Turns each ten-key press into a new buffer plus the selection that decides what the next digit
 * overwrites. tenKeyDigit makes the edit and hands it to tenKeyChanged, which limits the text and
 * places the selection; tenKeyClear starts over from the minimum. No state is kept here, so the
 * caller passes the last result back in.
 */
#include "shell/TenKey.h"

#include "store/TextInput.h"
#include "store/WidthConvert.h"

namespace mk {

TenKeyResult tenKeyChanged(const TenKeyState& edited, std::int32_t iMin, std::int32_t iMax)
{
    const int lenMin = static_cast<int>(QString::number(iMin).size());
    const int lenMax = static_cast<int>(QString::number(iMax).size());
    TenKeyResult out;
    TenKeyState& s = out.state;
    s = edited;
    const QString t = limitNumText(edited.text, iMin, iMax);
    auto selectAllOr = [&](int n) {
        s.selStart = 0;
        s.selLength = lenMin == 1 ? static_cast<int>(s.text.size()) : std::min<int>(n, static_cast<int>(s.text.size()));
    };
    if (t != edited.text) {
        s.text = t;
        out.beep = true;
        selectAllOr(1);
        return out;
    }
    const int caret = edited.selStart + edited.selLength;
    // With limits 0..99, "1" leaves the caret at its end; "12" fills both places and is selected
    // whole, so a third digit starts afresh. A leading zero is selected instead, to be
    // overwritten.
    if (leadingNumber(t) != 0) {
        if (caret == lenMax) {
            selectAllOr(lenMax - 1);
        } else {
            s.selStart = caret;
            s.selLength = std::min<int>(1, static_cast<int>(s.text.size()) - caret);
        }
    } else {
        s.selStart = 0;
        s.selLength = std::min<int>(1, static_cast<int>(s.text.size()));
    }
    return out;
}

TenKeyResult tenKeyDigit(const TenKeyState& s, int iDigit, std::int32_t iMin, std::int32_t iMax)
{
    TenKeyState e = s;
    // A caret or selection beyond the text is cut back to its end.
    const int start = std::clamp<int>(s.selStart, 0, static_cast<int>(s.text.size()));
    const int len = std::clamp<int>(s.selLength, 0, static_cast<int>(s.text.size()) - start);
    e.text = s.text.left(start) + QChar(u'0' + iDigit) + s.text.mid(start + len);
    e.selStart = start + 1;
    e.selLength = 0;
    // A digit over the same digit counts as an entry too: the selection
    // moves on as after any other digit.
    return tenKeyChanged(e, iMin, iMax);
}

TenKeyState tenKeyClear(std::int32_t iMin)
{
    TenKeyState s;
    s.text = QString::number(iMin);
    s.selStart = 0;
    s.selLength = static_cast<int>(s.text.size());
    return s;
}

} // namespace mk
