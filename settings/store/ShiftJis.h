#pragma once
// Shift-JIS (Windows code page 932) at the edges of the program: card bytes,
// CSV, the debug log and every byte-length limit of names and comments.
#include <QByteArray>
#include <QString>

namespace mk {

// UTF-16 text to CP932 bytes; a character CP932 cannot hold becomes "?".
QByteArray toCp932(const QString& text);
// CP932 bytes to text; a byte sequence that is not CP932 becomes U+FFFD.
QString fromCp932(const QByteArray& bytes);
// Bytes one character (one code point starting at text[i]) takes in CP932.
int cp932Width(const QString& text, qsizetype i);

} // namespace mk

// Length of the text in Shift-JIS bytes.
int gfniLenB(const QString& text);
// The longest beginning of the text that fits into iBytes Shift-JIS bytes;
// a double-byte character is never split. A negative count is taken as 0.
QString gfnsLeftB(const QString& text, int iBytes);
