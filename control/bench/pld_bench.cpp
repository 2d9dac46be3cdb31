// Throughput of the emulated PLD-740: whole-block reads and writes through
// the full command exchange, with device commands per 16 KiB.
#include "EmulatedPld740.h"
#include "MessageFile.h"
#include "PldCore.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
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

namespace {
// A card holding 60 minutes of messages spread over channels 1-95.
struct FullCard : BenchCard {
    FullCard()
    {
        core->pldFormat();
        const uint32_t totalBlocks = 60 * 60 * 1000 / 2048 + 1;   // 2048 ms per block
        std::vector<uint8_t> data;
        std::string wav = (dir / "in.wav").string();
        uint32_t left = totalBlocks;
        for (int ch = 1; ch <= 95 && left; ++ch) {
            uint32_t blocks = std::min<uint32_t>(left, (totalBlocks + 94) / 95);
            left -= blocks;
            data.assign(size_t(blocks) * 16384, uint8_t(ch));
            auto w = makeMessageWav(data.data(), uint32_t(data.size()));
            FILE* f = std::fopen(wav.c_str(), "wb");
            std::fwrite(w.data(), 1, w.size(), f);
            std::fclose(f);
            core->pldWriteMessage(ch, wav);
        }
    }
};

void BM_BackupFullCard(benchmark::State& st)
{
    FullCard card;
    auto out = card.dir / "backup";
    std::filesystem::create_directory(out);
    long commands = 0;
    uint64_t bytes = 0;
    for (auto _ : st) {
        card.emu->resetCounters();
        card.core->pldReadCardData((out / "CardData.pld").string());
        for (int ch = 1; ch <= 95; ++ch) {
            char name[16];
            std::snprintf(name, sizeof name, "MSG_%02d.wav", ch);
            if (card.core->pldReadMessage(ch, (out / name).string()) == 0)
                bytes += std::filesystem::file_size(out / name);
        }
        commands += card.emu->commands();
    }
    st.SetBytesProcessed(int64_t(bytes));
    st.counters["device_commands"] = double(commands) / double(st.iterations());
}
BENCHMARK(BM_BackupFullCard)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReadImageFileRaw(benchmark::State& st)
{
    FullCard card;
    card.core->pldDisconnect();
    std::vector<char> buf(1 << 20);
    uint64_t bytes = 0;
    for (auto _ : st) {
        FILE* f = std::fopen(card.image.c_str(), "rb");
        size_t n;
        while ((n = std::fread(buf.data(), 1, buf.size(), f)) > 0)
            bytes += n;
        std::fclose(f);
    }
    st.SetBytesProcessed(int64_t(bytes));
}
BENCHMARK(BM_ReadImageFileRaw)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace
