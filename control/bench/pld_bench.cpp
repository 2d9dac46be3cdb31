// Throughput of the emulated PLD-740: whole-block reads and writes through
// the full command exchange, with device commands per 16 KiB; the header
// write's commands; CPU and peak heap of message transfers beside a raw copy
// of the card image.
#include "core/EmulatedPld740.h"
#include "core/MessageFile.h"
#include "core/PldCore.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <malloc.h>
#include <new>
#include <cstdio>
#include <filesystem>
#include <vector>

using namespace pld;

namespace {
// Members are destroyed in reverse order, so core goes before the emulator and the state it was
// built on. Keep this order when adding fields.
struct BenchCard {
    std::filesystem::path dir;
    std::string image;
    ModuleState state;
    std::unique_ptr<EmulatedPld740> emu;
    std::unique_ptr<PldCore> core;
    BenchCard()
    {
        // mkdtemp overwrites the six X in place, so the string must be writable; each card gets a
        // folder of its own and two benchmarks never share an image.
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

// Each block is erased and then written, so both the time and the command count cover the pair.
// Block 0 is left out.
void BM_WriteBlocks(benchmark::State& st)
{
    BenchCard card;
    std::vector<uint8_t> block(16384, 0x5A);
    long commands = 0;
    for (auto _ : st) {
        // Starts the count afresh, so the commands of the constructor's identify stay out of the
        // figure.
        card.emu->resetCounters();
        for (uint32_t b = 1; b <= kBlocks; ++b) {
            card.core->pldEraseBlock(b);
            card.core->pldWriteBlock(b, block.data());
        }
        commands += card.emu->commands();
    }
    st.SetBytesProcessed(int64_t(st.iterations()) * kBlocks * 16384);
    // The mean over all blocks of all iterations: 2560 commands in one iteration of 256 blocks
    // would show as 10.
    st.counters["commands_per_16KiB"] = double(commands) / (double(st.iterations()) * kBlocks);
}
BENCHMARK(BM_WriteBlocks)->Unit(benchmark::kMillisecond);

void BM_ReadBlocks(benchmark::State& st)
{
    BenchCard card;
    std::vector<uint8_t> block(16384, 0x5A);
    // The blocks are filled once, before the timed loop; the counter reset inside it keeps these
    // writes out of the count.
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
        // 3600000 / 2048 is 1757 after truncation, and the added block holds the rest, which gives
        // 1758.
        const uint32_t totalBlocks = 60 * 60 * 1000 / 2048 + 1;   // 2048 ms per block
        std::vector<uint8_t> data;
        std::string wav = (dir / "in.wav").string();
        uint32_t left = totalBlocks;
        for (int ch = 1; ch <= 95 && left; ++ch) {
            // The share is rounded up: (1758 + 94) / 95 is 19. Channels 1 to 92 take 19 blocks
            // each, channel 93 takes the last 10, and the loop ends there because nothing is left.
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
            // Only a read that returns 0 adds its file size. The card data file counts in the time
            // and the commands but not in the bytes.
            if (card.core->pldReadMessage(ch, (out / name).string()) == 0)
                bytes += std::filesystem::file_size(out / name);
        }
        commands += card.emu->commands();
    }
    st.SetBytesProcessed(int64_t(bytes));
    st.counters["device_commands"] = double(commands) / double(st.iterations());
}
BENCHMARK(BM_BackupFullCard)->Unit(benchmark::kMillisecond)->UseRealTime();

// Reads the whole image file, used blocks or not, so its byte rate covers more than message data,
// unlike the backup's.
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

// --- the card store's own costs -------------------------------------------
// Heap in use and its peak, counted by the allocation functions below, so a
// benchmark can report the most memory one operation held at once.
namespace {
// Constant-initialised, so calls to operator new from static constructors, the benchmark
// registrations among them, find the counters ready.
std::atomic<size_t> gHeapLive{0}, gHeapPeak{0};

void noteAlloc(void* p)
{
    // The usable size is counted, not the requested one, because an unsized delete can find only
    // that number again and the two must cancel out.
    size_t live = gHeapLive += malloc_usable_size(p);
    size_t peak = gHeapPeak.load();
    // A failed exchange reloads peak, so the loop ends either when this value is stored or when
    // another thread has already stored one at least as high.
    while (live > peak && !gHeapPeak.compare_exchange_weak(peak, live)) {
    }
}

// Peak heap above what was live when the measure started.
struct HeapPeak {
    // Taken before the constructor body sets the peak back to it; from then on the peak only
    // rises, so the subtraction in mib() cannot wrap. The peak is shared, so a second HeapPeak
    // made meanwhile would reset the first one's measure. Memory the C library takes by malloc,
    // such as stdio buffers, is not seen.
    size_t base = gHeapLive.load();
    HeapPeak() { gHeapPeak = base; }
    double mib() const { return double(gHeapPeak.load() - base) / (1024.0 * 1024.0); }
};

// CPU time per 16 KiB block (shown as a time: 25us = 0.025 ms).
benchmark::Counter perBlock(double blocksPerIteration)
{
    // The rate is blocks times iterations per second, and kInvert turns it into seconds per block:
    // 100 blocks in 4 iterations taking 0.01 s give 0.01 / 400, or 25us.
    return benchmark::Counter(blocksPerIteration,
                              benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
} // namespace

// These replace the global allocation functions, so malloc and free pair
// up here by design.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(size_t n)
{
    // malloc(0) may return null, which would be taken for a lack of memory below; operator new
    // must return a real pointer even for size 0.
    void* p = std::malloc(n ? n : 1);
    if (!p)
        throw std::bad_alloc();
    noteAlloc(p);
    return p;
}
// Goes through the single-object form, so an array is counted exactly once.
void* operator new[](size_t n) { return operator new(n); }
void operator delete(void* p) noexcept
{
    if (p) {
        // The size has to be read before the block is freed.
        gHeapLive -= malloc_usable_size(p);
        std::free(p);
    }
}
void operator delete[](void* p) noexcept { operator delete(p); }
// The size passed in is ignored: it is the requested one and may be smaller than what noteAlloc
// added.
void operator delete(void* p, size_t) noexcept { operator delete(p); }
void operator delete[](void* p, size_t) noexcept { operator delete(p); }
#pragma GCC diagnostic pop

namespace {
// Device commands of one header write: on its own (it sets and clears a
// marker of its own) and inside a journalled operation (the copy only).
// Without the copy a header write is 11 commands: erase and ten pages.
void BM_HeaderWriteCommands(benchmark::State& st)
{
    BenchCard card;
    card.core->pldFormat();
    const bool inJournal = st.range(0) != 0;
    std::vector<uint8_t> h(kHeaderSize);
    long commands = 0;
    for (auto _ : st) {
        // Fills h with the card's header, from which the journal block is found and which is then
        // written back.
        card.core->openUnitCard(h.data());
        const uint16_t j = PldCore::pldFindJournalBlock(h.data(), hdrBlocks(h.data()));
        if (inJournal)
            card.core->pldSetJournal(kJournalWriting, j);
        // Reset after the journal marker is set, and read before it is cleared, so that only the
        // header write itself is counted in both modes.
        card.emu->resetCounters();
        card.core->pldWriteHeader(h.data());
        commands += card.emu->commands();
        if (inJournal)
            card.core->pldSetJournal(kJournalIdle, j);
        card.core->pldDisconnect();
    }
    const double perWrite = double(commands) / double(st.iterations());
    st.counters["commands"] = perWrite;
    // A header write of 14 commands, for example, shows as 3 extra.
    st.counters["extra_commands"] = perWrite - 11;
}
BENCHMARK(BM_HeaderWriteCommands)->Arg(0)->Arg(1)->ArgName("in_journal");

// One message as large as the card takes, on a card of 2048 blocks.
struct CardSizedMessage : BenchCard {
    // The base class is built first, so dir already names the new folder when these paths are
    // made.
    std::string wav = (dir / "card.wav").string();
    std::string back = (dir / "back.wav").string();
    uint32_t blocks = 0;
    CardSizedMessage()
    {
        core->pldFormat();
        std::vector<uint8_t> h(kHeaderSize);
        core->openUnitCard(h.data());
        core->pldDisconnect();
        // The free count of the freshly formatted card sets the message size, so the message fills
        // the card completely.
        blocks = hdrFree(h.data());
        std::vector<uint8_t> data(size_t(blocks) * 16384);
        // The multiplication comes before the shift: byte 100 is 13100 / 128, or 102. The pattern
        // repeats only every 32768 bytes, so two neighbouring blocks differ.
        for (size_t i = 0; i < data.size(); ++i)
            data[i] = uint8_t(i * 131 >> 7);
        auto w = makeMessageWav(data.data(), uint32_t(data.size()));
        FILE* f = std::fopen(wav.c_str(), "wb");
        std::fwrite(w.data(), 1, w.size(), f);
        std::fclose(f);
    }
};

void BM_WriteCardSizedMessage(benchmark::State& st)
{
    CardSizedMessage card;
    double peak = 0;
    for (auto _ : st) {
        st.PauseTiming();
        // The message takes every free block, so the one from the previous iteration must go
        // before the next fits. The erase is neither timed nor part of the heap peak, which starts
        // after it.
        card.core->pldEraseMessage(1);
        st.ResumeTiming();
        HeapPeak heap;
        if (card.core->pldWriteMessage(1, card.wav) != 0)
            st.SkipWithError("write failed");
        peak = std::max(peak, heap.mib());
    }
    st.counters["blocks"] = card.blocks;
    st.counters["cpu_per_block"] = perBlock(card.blocks);
    st.counters["peak_heap_MiB"] = peak;
    // 64 blocks of 16 KiB make 1 MiB, so 128 blocks show as 2. The WAV header is not included.
    st.counters["message_MiB"] = card.blocks / 64.0;
}
// With a fixed count the library does not call the function again with growing counts, and each
// such call would build the card anew.
BENCHMARK(BM_WriteCardSizedMessage)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Iterations(3);

void BM_ReadCardSizedMessage(benchmark::State& st)
{
    CardSizedMessage card;
    card.core->pldWriteMessage(1, card.wav);
    double peak = 0;
    for (auto _ : st) {
        HeapPeak heap;
        if (card.core->pldReadMessage(1, card.back) != 0)
            st.SkipWithError("read failed");
        peak = std::max(peak, heap.mib());
    }
    st.counters["blocks"] = card.blocks;
    st.counters["cpu_per_block"] = perBlock(card.blocks);
    st.counters["peak_heap_MiB"] = peak;
    st.counters["message_MiB"] = card.blocks / 64.0;
}
BENCHMARK(BM_ReadCardSizedMessage)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Iterations(5);

// Every message of a card holding 60 minutes, read as the backup reads them.
void BM_ReadFullCardMessages(benchmark::State& st)
{
    FullCard card;
    auto out = card.dir / "msgs";
    std::filesystem::create_directory(out);
    std::vector<uint8_t> h(kHeaderSize);
    card.core->openUnitCard(h.data());
    card.core->pldDisconnect();
    double blocks = 0;
    // Divides the CPU time by the blocks the header records for the channels, not by the number
    // FullCard meant to write.
    for (int ch = 1; ch <= 95; ++ch)
        blocks += hdrChannelBlocks(h.data(), ch);
    double peak = 0;
    for (auto _ : st) {
        // One measure spans all channels: it gives the highest moment of the whole pass, not a sum
        // over the messages.
        HeapPeak heap;
        for (int ch = 1; ch <= 95; ++ch) {
            char name[16];
            std::snprintf(name, sizeof name, "MSG_%02d.wav", ch);
            card.core->pldReadMessage(ch, (out / name).string());
        }
        peak = std::max(peak, heap.mib());
    }
    st.counters["blocks"] = blocks;
    st.counters["cpu_per_block"] = perBlock(blocks);
    st.counters["peak_heap_MiB"] = peak;
}
BENCHMARK(BM_ReadFullCardMessages)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Iterations(3);

// A raw copy of a card image file, read and written 1 MiB at a time, as
// the yardstick for the figures above (per 16 KiB of the image).
template <class Card>
void BM_CopyImageRaw(benchmark::State& st)
{
    Card card;
    card.core->pldDisconnect();
    const std::string copy = (card.dir / "copy.img").string();
    // Allocated before HeapPeak takes its base, so this 1 MiB is not part of the reported peak.
    std::vector<char> buf(1 << 20);
    double bytes = double(std::filesystem::file_size(card.image));
    double peak = 0;
    for (auto _ : st) {
        HeapPeak heap;
        FILE* in = std::fopen(card.image.c_str(), "rb");
        FILE* out = std::fopen(copy.c_str(), "wb");
        size_t n;
        while ((n = std::fread(buf.data(), 1, buf.size(), in)) > 0)
            std::fwrite(buf.data(), 1, n, out);
        std::fclose(in);
        std::fclose(out);
        peak = std::max(peak, heap.mib());
    }
    st.counters["image_MiB"] = bytes / (1024.0 * 1024.0);
    // The divisor is the size of the whole image in blocks, not the blocks in use.
    st.counters["cpu_per_block"] = perBlock(bytes / 16384.0);
    st.counters["peak_heap_MiB"] = peak;
}
struct CardSizedImage : CardSizedMessage {
    // The base constructor has written the WAV file by now, so the image being copied holds the
    // card-sized message.
    CardSizedImage() { core->pldWriteMessage(1, wav); }
};
BENCHMARK_TEMPLATE(BM_CopyImageRaw, CardSizedImage)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Iterations(5);
BENCHMARK_TEMPLATE(BM_CopyImageRaw, FullCard)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Iterations(5);
} // namespace
