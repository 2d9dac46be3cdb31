// Speed of the sound layer: mu-law decoding, the RIFF walk of a voice file,
// and a whole card message played on the virtual clock (the feeder's card
// reads and buffer work, with no waiting).
#include "sound/CardPlayback.h"
#include "sound/Clock.h"
#include "sound/FakeSink.h"
#include "sound/tests/MemorySource.h"
#include "sound/MuLaw.h"
#include "sound/RiffReader.h"
#include "sound/RiffWriter.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using namespace mk::sound;

// The seed is fixed, so each run measures the same bytes. Bits 16 to 23 are taken because the low
// bits of such a generator repeat after short periods.
std::vector<uint8_t> noise(size_t n)
{
    std::vector<uint8_t> v(n);
    uint32_t x = 12345;
    for (auto& b : v) {
        x = x * 1103515245 + 12345;
        b = uint8_t(x >> 16);
    }
    return v;
}

void BM_DecodeMuLaw(benchmark::State& state)
{
    const auto in = noise(size_t(state.range(0)));
    std::vector<int16_t> out(in.size());
    for (auto _ : state) {
        decodeMuLaw(in.data(), in.size(), out.data());
        // Nothing reads the output, so without this the compiler could drop the decoding being
        // timed.
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(in.size()));
}
// One second and one minute of sound at 8000 bytes a second.
BENCHMARK(BM_DecodeMuLaw)->Arg(8000)->Arg(8000 * 60);

void BM_ReadRiffOfAVoiceFile(benchmark::State& state)
{
    // Built outside the loop, so only the walk is timed.
    const auto wav = makeMuLawWave(noise(8000 * 60));
    for (auto _ : state) {
        RiffInfo info = readRiff(wav);
        benchmark::DoNotOptimize(info);
    }
}
BENCHMARK(BM_ReadRiffOfAVoiceFile);

void BM_PlayCardMessageOnVirtualClock(benchmark::State& state)
{
    test::MemorySource source;
    // An argument of 4 gives 65536 bytes, about 8.2 seconds of sound; 32 gives 524288 bytes, about
    // 65.5 seconds.
    source.message = noise(size_t(state.range(0)) * 16384);
    for (auto _ : state) {
        // Made anew each round so that no round starts from the state the last one left; their
        // construction is part of the time measured.
        VirtualClock clock;
        FakeSink sink(clock);
        CardPlayback play(sink, clock);
        int32_t r = play.wavDeviceOpen(300);
        if (r == 0)
            r = play.wavCardPlay(source, 11, true);
        if (r == 0)
            r = play.wavDeviceClose();
        if (r)
            state.SkipWithError("playback failed");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(source.message.size()));
}
BENCHMARK(BM_PlayCardMessageOnVirtualClock)->Arg(4)->Arg(32)->Unit(benchmark::kMillisecond);

} // namespace
