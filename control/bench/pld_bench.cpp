// Throughput of the emulated PLD-740: whole-block reads and writes through
// the full command exchange, with device commands per 16 KiB.
#include "EmulatedPld740.h"
#include "PldCore.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <vector>

using namespace pld;

namespace {
struct BenchCard {
    std::filesystem::path dir;
    std::string image;
    ModuleState state;
    std::unique_ptr<EmulatedPld740> emu;
    std::unique_ptr<PldCore> core;
    BenchCard()
    {
        std::string tmpl = (std::filesystem::temp_directory_path() / "pldbench-XXXXXX").string();
        dir = ::mkdtemp(tmpl.data());
        image = (dir / "card.img").string();
        CardImage::create(image, 0x75, 0xFF, {}, 0x0100);
        emu = std::make_unique<EmulatedPld740>(image);
        core = std::make_unique<PldCore>(*emu, state);
        core->pldIdentify();
    }
    ~BenchCard()
    {
        core->pldDisconnect();
        std::filesystem::remove_all(dir);
    }
};

constexpr uint32_t kBlocks = 256;   // 4 MiB per iteration

void BM_WriteBlocks(benchmark::State& st)
{
    BenchCard card;
    std::vector<uint8_t> block(16384, 0x5A);
    long commands = 0;
    for (auto _ : st) {
        card.emu->resetCounters();
        for (uint32_t b = 1; b <= kBlocks; ++b) {
            card.core->pldEraseBlock(b);
            card.core->pldWriteBlock(b, block.data());
        }
        commands += card.emu->commands();
    }
    st.SetBytesProcessed(int64_t(st.iterations()) * kBlocks * 16384);
    st.counters["commands_per_16KiB"] = double(commands) / (double(st.iterations()) * kBlocks);
}
BENCHMARK(BM_WriteBlocks)->Unit(benchmark::kMillisecond);

void BM_ReadBlocks(benchmark::State& st)
{
    BenchCard card;
    std::vector<uint8_t> block(16384, 0x5A);
    for (uint32_t b = 1; b <= kBlocks; ++b)
        card.core->pldWriteBlock(b, block.data());
    long commands = 0;
    for (auto _ : st) {
        card.emu->resetCounters();
        for (uint32_t b = 1; b <= kBlocks; ++b)
            card.core->pldReadBlock(b, block.data());
        commands += card.emu->commands();
    }
    st.SetBytesProcessed(int64_t(st.iterations()) * kBlocks * 16384);
    st.counters["commands_per_16KiB"] = double(commands) / (double(st.iterations()) * kBlocks);
}
BENCHMARK(BM_ReadBlocks)->Unit(benchmark::kMillisecond);
} // namespace
