// Call statistics from the card as a Shift-JIS CSV file.
#include "core/FileIo.h"
#include "core/PldCore.h"

#include <iconv.h>
#include <string>
#include <vector>

namespace pld {

namespace {
using Bytes = std::string;   // Shift-JIS bytes

// Our own fixed texts, written in UTF-8, go out in CP932.
Bytes sjis(const std::string& utf8)
{
    // If the converter cannot be opened or rejects the text, the UTF-8 input is returned
    // unchanged, so the export goes on without an error.
    iconv_t cd = iconv_open("CP932", "UTF-8");
    if (cd == iconv_t(-1))
        return utf8;
    std::string in = utf8;
    // A UTF-8 character takes at least one byte and a CP932 character at most two, so twice the
    // input length is enough room.
    std::string out(in.size() * 2 + 8, '\0');
    char* ip = in.data();
    char* op = out.data();
    size_t il = in.size(), ol = out.size();
    size_t rc = iconv(cd, &ip, &il, &op, &ol);
    iconv_close(cd);
    if (rc == size_t(-1))
        return utf8;
    // iconv counts ol down as it writes, so what is left over is the unused tail.
    out.resize(out.size() - ol);
    return out;
}

Bytes quoted(const Bytes& text)
{
    // A double quote is never a trail byte in Shift-JIS, so doubling it
    // byte by byte is safe.
    Bytes q = "\"";
    for (char c : text) {
        if (c == '"')
            q += '"';
        q += c;
    }
    return q + "\"";
}

// Unpacks a dialled number, high nibble first, and stops at the first 0 or F or after the given
// count of nibbles. The digit zero is stored as A because 0 ends the number: bytes 12 3A FF give
// "1230".
Bytes digits(const uint8_t* bytes, int nibbles)
{
    Bytes s;
    for (int i = 0; i < nibbles; ++i) {
        uint8_t v = (i % 2 == 0) ? bytes[i / 2] >> 4 : bytes[i / 2] & 0x0F;
        if (v == 0x0 || v == 0xF)
            break;
        switch (v) {
        case 0xA: s += '0'; break;
        case 0xB: s += '*'; break;
        case 0xC: s += '#'; break;
        case 0xD: s += '='; break;
        case 0xE: s += 'P'; break;
        default: s += char('0' + v); break;
        }
    }
    return s;
}

// Copies up to size bytes or to the first zero byte. The bytes are not converted, unlike the fixed
// texts that go through sjis.
Bytes name(const uint8_t* bytes, int size)
{
    Bytes s;
    for (int i = 0; i < size && bytes[i] != 0; ++i)
        s += char(bytes[i]);
    return s;
}

// Pads each row to 13 columns so that all rows have the same width: a row of two values ends in 11
// further commas. Columns past the thirteenth would be dropped.
void line(Bytes& out, const std::vector<Bytes>& columns)
{
    for (size_t i = 0; i < 13; ++i) {
        if (i)
            out += ',';
        if (i < columns.size())
            out += columns[i];
    }
    out += "\r\n";
}
} // namespace

int32_t PldCore::pldSaveTotalData(const std::string& fileName, const std::string& outDate)
{
    if (fileName.empty())
        return kNoFileName;
    CardSession session(*this, CardSession::Untracked);
    std::vector<uint8_t> h(kHeaderSize);
    if (int32_t r = openUnitCard(h.data()))
        return r;
    std::vector<uint8_t> cc(kSizeCC), d0(kSizeD0), ee(kSizeEE);
    if (int32_t r = pldReadSystemBlock(kOwnerCC, cc.data(), kSizeCC, h.data()))
        return r;
    // Two FF bytes where the start date belongs mean there are no statistics, so the call ends
    // before the other two areas are read.
    if (cc[272] == 0xFF && cc[273] == 0xFF)
        return kNoData;
    if (int32_t r = pldReadSystemBlock(kOwnerD0, d0.data(), kSizeD0, h.data()))
        return r;
    if (int32_t r = pldReadSystemBlock(kOwnerEE, ee.data(), kSizeEE, h.data()))
        return r;

    Bytes out;
    line(out, {quoted(sjis("集計開始日時")), quoted(sjis("集計出力日時"))});
    Bytes start;
    if (cc[272] == 0 && cc[273] == 0) {
        start = "----/--/-- --:--";
    } else {
        // The start time is five bytes of packed decimal, each giving two digits and then its
        // separator: 24 03 15 09 30 becomes "2024/03/15 09:30".
        const char* seps[] = {"/", "/", " ", ":", ""};
        start = "20";
        for (int i = 0; i < 5; ++i) {
            start += char((cc[272 + i] >> 4) + 0x30);
            start += char((cc[272 + i] & 0x0F) + 0x30);
            start += seps[i];
        }
    }
    line(out, {quoted(start), quoted(outDate)});
    line(out, {quoted(""), quoted(sjis("総着信件数")), quoted(sjis("転送件数")), quoted(sjis("応答専用件数"))});
    // Reads three consecutive 32-bit little-endian counters, 12 bytes in all. The totals lie at
    // 277, ahead of the two lines at 289 and 301, but are printed last.
    auto counters = [&](uint32_t at) {
        return std::vector<Bytes>{std::to_string(readU32le(&cc[at])), std::to_string(readU32le(&cc[at + 4])),
                                  std::to_string(readU32le(&cc[at + 8]))};
    };
    const struct {
        const char* label;
        uint32_t at;
    } totals[] = {{"応答回線1", 289}, {"応答回線2", 301}, {"合計", 277}};
    for (const auto& t : totals) {
        std::vector<Bytes> cols{quoted(sjis(t.label))};
        for (auto& c : counters(t.at))
            cols.push_back(c);
        line(out, cols);
    }
    {
        std::vector<Bytes> cols;
        for (const char* c : {"使用", "転送先No.", "転送種別", "転送先名1", "電話番号1", "転送先名2", "電話番号2",
                              "転送件数", "時間切れ件数", "誤選択件数", "不在件数", "話中件数", "放棄件数"})
            cols.push_back(quoted(sjis(c)));
        line(out, cols);
    }
    // Entry i is gathered from three areas: a 12-byte number record in D0, a 20-byte name in EE
    // and a 12-byte counter record in CC. Entries 0 to 49 are labelled 1 to 50, and entries 50 to
    // 54 are numbered 1 to 5 under the other label.
    for (int i = 0; i < 55; ++i) {
        const uint8_t* dst = &d0[1440 + 12 * i];
        const uint8_t* nm = &ee[256 + 20 * i];
        const uint8_t kind = dst[10];
        const bool transferOnly = i >= 50;
        const bool named = !(nm[0] == 0xFF && nm[1] == 0xFF);
        std::vector<Bytes> cols;
        cols.push_back(quoted(named && ee[1360 + i] == 1 ? sjis("○") : Bytes()));
        cols.push_back(quoted(transferOnly ? sjis("転送専用") + std::to_string(i - 49)
                                           : sjis("転送先") + std::to_string(i + 1)));
        cols.push_back(transferOnly ? Bytes() : quoted(kind == 0xFF ? Bytes() : std::to_string(kind)));
        // Kind 0 splits the record into two destinations, each with a 10-byte name and a number of
        // up to 10 digits in 5 bytes. Otherwise the same bytes hold one 20-byte name and one
        // number of up to 20 digits.
        if (!transferOnly && kind == 0) {
            cols.push_back(quoted(named ? name(nm, 10) : Bytes()));
            cols.push_back(quoted(digits(dst, 10)));
            cols.push_back(quoted(named ? name(nm + 10, 10) : Bytes()));
            cols.push_back(quoted(digits(dst + 5, 10)));
        } else {
            Bytes number = digits(dst, 20);
            // Sets off the last four digits: "12345" becomes "1-2345". The length test keeps the
            // hyphen from landing at the very front. An unset kind of 0xFF passes this test too.
            if (kind >= 2 && number.size() >= 5)
                number.insert(number.size() - 4, "-");
            cols.push_back(quoted(named ? name(nm, 20) : Bytes()));
            cols.push_back(quoted(number));
            cols.push_back(quoted(""));
            cols.push_back(quoted(""));
        }
        const uint8_t* rec = &cc[320 + 12 * i];
        // These six 16-bit counters follow seven text columns, which makes exactly the 13 columns
        // that line() writes.
        for (int k = 0; k < 6; ++k)
            cols.push_back(std::to_string(readU16le(rec + 2 * k)));
        line(out, cols);
    }
    return writeOutFile(fileName, std::vector<uint8_t>(out.begin(), out.end()));
}

} // namespace pld
