// Builds the sample voice folder: one mu-law message file per channel whose
// Master.dat row names a sample file. The voice is synthetic (a vowel-like
// tone per character of the sample text, pauses at punctuation), so its
// length follows the text the way a recording of it would; installers
// replace the samples with their own recordings.
#include "core/MessageFile.h"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Turns the comment texts of a settings database into WAV files of synthetic speech. main selects
// the rows and passes each text to speak, which decodes it character by character and appends
// syllables or silence to one growing buffer. makeMessageWav then wraps the bytes, and main writes
// them to a file named after the channel. Samples are mu-law at kRate, one byte each, so a
// buffer's size divided by 8000 is its length in seconds.
constexpr int kRate = 8000;
constexpr double kPi = 3.14159265358979323846;

// G.711 mu-law encoding of one 16-bit sample.
std::uint8_t muLawEncode(int sample)
{
    // The bias sets a bit at 0x80 or above even for sample 0, so the search below finds an
    // exponent. The clip keeps the sum at 32767 or less, within 15 bits.
    constexpr int kBias = 0x84;
    constexpr int kClip = 32635;
    const int sign = sample < 0 ? 0x80 : 0;
    int magnitude = std::min(sample < 0 ? -sample : sample, kClip) + kBias;
    int exponent = 7;
    // Finds the highest set bit. For 1000 the sum is 1132 with top bit 0x400, so the exponent is
    // 3, the mantissa is (1132 >> 6) & 15 = 1, and the byte is ~0x31 = 0xCE.
    for (int mask = 0x4000; (magnitude & mask) == 0 && exponent > 0; mask >>= 1)
        --exponent;
    const int mantissa = (magnitude >> (exponent + 3)) & 0x0F;
    return static_cast<std::uint8_t>(~(sign | (exponent << 4) | mantissa));
}

// Decodes one UTF-8 code point; advances i.
char32_t nextCodePoint(const std::string& s, size_t& i)
{
    const auto b = static_cast<unsigned char>(s[i]);
    int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
    // The mask keeps the payload bits of the lead byte. E3 80 82 gives 3, then 0xC0, then 0x3002.
    char32_t c = extra == 0 ? b : b & (0x3F >> extra);
    ++i;
    // A sequence cut off by the end of the text stops there. At least one byte has been consumed
    // by then, so the loop in speak ends.
    for (; extra > 0 && i < s.size(); --extra, ++i)
        c = (c << 6) | (static_cast<unsigned char>(s[i]) & 0x3F);
    return c;
}

void silence(std::vector<std::uint8_t>& out, double seconds)
{
    // 0.3 seconds makes 2400 bytes, each 0xFF, the code for sample 0.
    out.insert(out.end(), static_cast<size_t>(seconds * kRate), muLawEncode(0));
}

// One syllable: a falling pitch with harmonics shaped by two vowel formants.
void syllable(std::vector<std::uint8_t>& out, double f0, int vowel)
{
    // vowel picks a row and must be 0 to 4.
    static const double formants[5][2] = {{800, 1200}, {300, 2300}, {350, 1300}, {500, 1900}, {500, 900}};
    const double f1 = formants[vowel][0], f2 = formants[vowel][1];
    const int n = static_cast<int>(0.13 * kRate);
    for (int k = 0; k < n; ++k) {
        const double t = double(k) / kRate;
        // Rises over 15 ms and falls over the last 30 ms, so syllables join without clicks.
        const double env = std::min({1.0, t / 0.015, (0.13 - t) / 0.03});
        double v = 0;
        // At the highest pitch used, 210 Hz, the twelfth harmonic is 2520 Hz, below the 4000 Hz
        // limit of the sample rate.
        for (int h = 1; h <= 12; ++h) {
            const double f = f0 * h;
            const double a = std::exp(-std::pow((f - f1) / 250, 2)) + 0.6 * std::exp(-std::pow((f - f2) / 300, 2)) + 0.05;
            v += a * std::sin(2 * kPi * f * t) / h;
        }
        out.push_back(muLawEncode(static_cast<int>(v * env * 6000)));
    }
}

std::vector<std::uint8_t> speak(const std::string& text)
{
    std::vector<std::uint8_t> out;
    silence(out, 0.3);
    double f0 = 210;
    for (size_t i = 0; i < text.size();) {
        const char32_t c = nextCodePoint(text, i);
        if (c == U'。' || c == U'．') {
            silence(out, 0.4);
            f0 = 210;
        } else if (c == U'、' || c == U'，' || c == U'　' || c == U' ') {
            silence(out, 0.2);
        } else {
            // Any other character gets a syllable; the remainder keeps the vowel in range and the
            // same for the same character.
            syllable(out, f0, static_cast<int>(c % 5));
            // The pitch reaches its floor after 28 syllables, as (210 - 140) / 2.5 = 28, and goes
            // back up at a full stop.
            f0 = std::max(140.0, f0 - 2.5);
        }
    }
    silence(out, 0.3);
    return out;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <Master.dat> <output folder>\n", argv[0]);
        return 2;
    }
    const std::filesystem::path folder = argv[2];
    std::filesystem::create_directories(folder);

    sqlite3* db = nullptr;
    if (sqlite3_open_v2(argv[1], &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "cannot open %s\n", argv[1]);
        return 1;
    }
    sqlite3_stmt* st = nullptr;
    // SQLite's LIKE takes square brackets literally, so this matches names that begin with the
    // text [SamplePath].
    const char* sql = "SELECT fldCh, fldComment FROM tblMessage "
                      "WHERE fldFileName LIKE '[SamplePath]%' ORDER BY fldCh";
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "%s\n", sqlite3_errmsg(db));
        sqlite3_close(db);
        return 1;
    }
    int written = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        const int ch = sqlite3_column_int(st, 0);
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
        // A null comment is spoken as empty text, which gives 0.6 seconds of silence. The column's
        // text is valid only until the next step, so it is used up here.
        const auto voice = speak(text ? text : "");
        const auto wav = pld::makeMessageWav(voice.data(), static_cast<std::uint32_t>(voice.size()));
        char name[16];
        std::snprintf(name, sizeof name, "MSG_%02d.wav", ch);
        std::ofstream f(folder / name, std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(wav.data()), static_cast<std::streamsize>(wav.size()));
        if (!f) {
            std::fprintf(stderr, "cannot write %s\n", (folder / name).c_str());
            sqlite3_finalize(st);
            sqlite3_close(db);
            return 1;
        }
        ++written;
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    std::printf("%d sample files in %s\n", written, folder.c_str());
    // No matching row counts as failure, so a calling build notices an empty sample folder.
    return written > 0 ? 0 : 1;
}
