/*
 * Stamps and checks the fixed header at the start of project and card files. Saving takes two
 * steps: gsbWriteFileHeader puts down a placeholder code with the kind, version and time, and
 * gsbSetFileCode later overwrites the first eight bytes according to the extension. A project or
 * card file left between the two steps is refused by checkFile, which reads the same offsets back
 * and returns the first mismatch as a code with its reason. Both sides share the code constants
 * and the check byte helper.
 */
#include "store/ProjectHeader.h"

#include "store/Clock.h"
#include "store/ErrorReport.h"
#include "store/FileHelpers.h"
#include "store/Globals.h"

#include <QFile>

namespace mk {
namespace {

const QByteArray kProjectCode = QByteArrayLiteral("MKENL-PC");
const QByteArray kCardCode = QByteArrayLiteral("MKENLCRD");
const QByteArray kKind = QByteArrayLiteral("DATA");
const QByteArray kSchedule = QByteArrayLiteral("SCHEDUL");
constexpr qint64 kScheduleOffset = 22521;
constexpr qint64 kSumOffset = 30;

// Yields fewer than n bytes, or none, when the file ends early or the seek fails, so callers can
// compare the result with an expected constant without testing its length.
QByteArray readAt(QIODevice& f, qint64 offset, qint64 n)
{
    if (!f.seek(offset))
        return {};
    return f.read(n);
}

// Sizes and check values appear in hexadecimal in the reasons: a length of 41 is shown as 29.
QString hex(qint64 v) { return QString::number(v, 16).toUpper(); }

QString ascii(const QByteArray& b) { return QString::fromLatin1(b); }

} // namespace

FileCheckResult checkFile(const QString& sPath)
{
    const QString ext = gfnsGetExtension(sPath);
    FileCheckResult r;
    if (!gfnfCheckFileAttr(sPath)) {
        r = {fcAttribute, QStringLiteral("ファイルの属性エラー")};
    } else if (ext != QLatin1String("mkp") && ext != QLatin1String("mkc")) {
        r = {fcExtension, QStringLiteral("拡張子（%1）が一致しない。").arg(ext)};
    } else {
        QFile f(sPath);
        if (QString why; !mk::openRegularFile(f, &why)) {
            gsbErrorMsg({}, false, {75, why});
            // The failure has just been reported with its cause, so this returns past the debug
            // report at the end and leaves the reason empty.
            return {fcFailure, {}};
        }
        // The fields are read before the size is tested. In a short file they come back truncated,
        // and the size branch, being first, decides the result.
        const qint64 length = f.size();
        const QByteArray code = readAt(f, 0, 8);
        const QByteArray kind = readAt(f, 8, 4);
        const QByteArray version = readAt(f, 12, 3);
        const QByteArray stored = readAt(f, kSumOffset, 1);
        const std::uint8_t storedSum = stored.isEmpty() ? 0 : static_cast<std::uint8_t>(stored[0]);
        if (ext == QLatin1String("mkp")) {
            if (length <= 41)
                r = {fcProjectSize, QStringLiteral("ファイルサイズ（%1）が小さい。").arg(hex(length))};
            else if (code != kProjectCode)
                r = {fcProjectCode, QStringLiteral("ファイルコード（%1）が一致しない。").arg(ascii(code))};
            else if (kind != kKind)
                r = {fcProjectKind, QStringLiteral("ファイルの種類（%1）が一致しない。").arg(ascii(kind))};
        } else {
            // The marker occupies bytes 22521 to 22527. A card of 50 to 22527 bytes passes the
            // size test below but gives a short or empty marker, so with a matching code and kind
            // it ends as fcCardSchedule.
            const QByteArray schedule = readAt(f, kScheduleOffset, kSchedule.size());
            const std::uint8_t sum = gfnbGetCheckSum(f);
            if (length < 50)
                r = {fcCardSize, QStringLiteral("ファイルサイズ（%1）が小さい。").arg(hex(length))};
            else if (code != kCardCode)
                r = {fcCardCode, QStringLiteral("ファイルコード（%1）が一致しない。").arg(ascii(code))};
            else if (kind != kKind)
                r = {fcCardKind, QStringLiteral("ファイルの種類（%1）が一致しない。").arg(ascii(kind))};
            else if (schedule != kSchedule)
                r = {fcCardSchedule, QStringLiteral("登録完了コード（%1）が一致しない。").arg(ascii(schedule))};
            else if (sum != storedSum)
                r = {fcCardSum,
                     QStringLiteral("サム値（取得：%1h 計算：%2h）が一致しない。").arg(hex(storedSum), hex(sum))};
        }
        // Compared last, so that a wrong code or kind is reported as such even when the version
        // differs too.
        if (r.code == fcOk && version != kDataVersion)
            r = {fcVersion, QStringLiteral("バージョン（%1）が一致しない。").arg(ascii(version))};
    }
    if (r.code != fcOk && gfDebug)
        gsbErrorMsg(QStringLiteral("ファイルエラー！\t") + r.reason, false);
    return r;
}

} // namespace mk

bool gsbWriteFileHeader(QIODevice& file)
{
    const QDateTime now = mk::Clock::now();
    const QDate d = now.date();
    const QTime t = now.time();
    // Eight placeholder characters, four of kind and three of version make 15 bytes; the gap adds
    // 16 to reach the stamp at offset 31. In a file of 31 bytes or more, bytes 15 to 30 stay as
    // they are.
    QByteArray head = QByteArrayLiteral("ERROR!  DATA") + mk::kDataVersion;
    const int year = d.year();
    QByteArray stamp;
    // Each year digit takes a byte of its own and the other fields one BCD byte each, nine in all:
    // 5 December 2024 begins 02 00 02 04 12 05.
    for (int v : {year / 1000, (year % 1000) / 100, (year % 100) / 10, year % 10, d.month(), d.day(), t.hour(),
                  t.minute(), t.second()})
        stamp.append(static_cast<char>(gfnbGetBcd(v)));
    // A new file is shorter than the header: fill the reserved bytes before
    // the time stamp with zeros rather than leave a hole.
    const QByteArray gap = file.size() < 31 ? QByteArray(31 - head.size(), '\0') : QByteArray();
    return file.seek(0) && file.write(head) == head.size() && (gap.isEmpty() || file.write(gap) == gap.size())
           && file.seek(31) && file.write(stamp) == stamp.size();
}

bool gsbSetFileCode(const QString& sPath)
{
    if (!gfnfFileExists(sPath))
        return true;
    const QString ext = gfnsGetExtension(sPath);
    const QByteArray code = ext == QLatin1String("mkc")   ? mk::kCardCode
                            : ext == QLatin1String("mkp") ? mk::kProjectCode
                                                          : QByteArray(8, ' ');
    QFile f(sPath);
    // Opened for reading as well, because the check byte is taken from the file after the code is
    // written.
    if (!f.open(QIODevice::ReadWrite))
        return false;
    if (!f.seek(0) || f.write(code) != code.size())
        return false;
    if (code == mk::kCardCode) {
        // The check value is byte 0 of the file, so the code must already be in place. For a card
        // that byte is 'M', and 0x4D goes to offset 30.
        const char sum = static_cast<char>(gfnbGetCheckSum(f));
        if (!f.seek(mk::kSumOffset) || f.write(&sum, 1) != 1)
            return false;
    }
    return f.flush();
}

int gfniCheckFile(const QString& sPath)
{
    return mk::checkFile(sPath).code;
}

std::uint8_t gfnbGetBcd(int iValue)
{
    // One byte holds two decimal digits, so a value outside 0 to 99 is stored as 0; 59 becomes 5
    // << 4 | 9, which is 0x59.
    if (iValue < 0 || iValue > 99)
        iValue = 0;
    return static_cast<std::uint8_t>((iValue / 10) << 4 | (iValue % 10));
}

std::uint8_t gfnbGetCheckSum(QIODevice& file)
{
    const qint64 keep = file.pos();
    const QByteArray head = mk::readAt(file, 0, 49);
    file.seek(keep);
    return head.isEmpty() ? 0 : static_cast<std::uint8_t>(head[0]);
}
