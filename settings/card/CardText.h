#pragma once
// Small texts the card actions share.
#include <QString>

namespace mk::card {

// The file name that makes WriteMessage erase a channel: one character of code 0.
inline QString eraseName() { return QString(QChar(u'\0')); }
// The card error box's text for a failed step.
inline QString failedText(const QString& step) { return step + QStringLiteral("中にエラーが発生しました。"); }
// A channel number in full-width digits ("１２").
inline QString fullWidthNumber(int n)
{
    QString s = QString::number(n);
    for (QChar& c : s)
        c = QChar(c.unicode() - u'0' + 0xFF10);
    return s;
}

} // namespace mk::card
