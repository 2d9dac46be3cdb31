/*
 * Times the byte-counting text helpers on one mixed-width name, and the reading of a WAV file's
 * length from disk. The WAV file is built and written once before the timed loop.
 */
#include "store/Globals.h"
#include "store/ShiftJis.h"
#include "store/WaveFile.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// A 20-byte name field of mixed widths, as names and comments are cut.
const QString kName = QStringLiteral("ﾀﾞｲﾔﾙ1 営業部（本社）受付～夜間");

void BM_LenB(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(gfniLenB(kName));
}
BENCHMARK(BM_LenB);

void BM_LeftB(benchmark::State& state)
{
    // In Shift-JIS the name takes 31 bytes, and byte 20 is the first half of the closing bracket
    // after 本社, so the limit falls inside a character.
    for (auto _ : state)
        benchmark::DoNotOptimize(gfnsLeftB(kName, 20));
}
BENCHMARK(BM_LeftB);

// One file of a message folder listing (96 of them per listing).
void BM_WaveLength(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/Msg_01.wav";
    // RIFF numbers are little-endian: u32(18) gives the bytes 12 00 00 00 in hex.
    auto u32 = [](quint32 v) {
        QByteArray b(4, '\0');
        for (int i = 0; i < 4; ++i)
            b[i] = static_cast<char>(v >> (8 * i));
        return b;
    };
    const int samples = 8000 * 30;
    QByteArray fmt = QByteArray::fromHex("07000100401f0000401f0000010008000000");
    QByteArray body = "fmt " + u32(18) + fmt + "fact" + u32(4) + u32(samples) + "data" + u32(samples)
                      + QByteArray(samples, '\x7F');
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    // The RIFF size counts "WAVE" as well as the chunks, hence the 4.
    f.write("RIFF" + u32(static_cast<quint32>(body.size() + 4)) + "WAVE" + body);
    f.close();
    for (auto _ : state)
        benchmark::DoNotOptimize(gfnlGetWaveLength(path));
}
BENCHMARK(BM_WaveLength);

} // namespace
