#pragma once
// The control core: the PLD-740 command protocol, the card store and the
// card operations, with no display. One PldCore works on one transport and
// on the module state its owner keeps (the control shares one per process).
#include "core/CardBlockFlags.h"
#include "core/CardLayout.h"
#include "core/Geometry.h"
#include "core/MessageBytes.h"
#include "core/ResultCodes.h"
#include "core/Transport.h"

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace pld {

// Message writes and erasures gathered under one journal cycle: their new
// blocks go to the card as each call comes, the header and the erasure of
// the blocks they replace once for all of them (see pldBeginMessageBatch).
struct MessageBatch {
    bool on = false;     // the host gathers its message writes
    bool open = false;   // the card's journal is set and `header` is pending
    bool changed = false;
    uint16_t journal = 0xFFFF;
    std::vector<uint8_t> header;      // what the batch writes at its end
    std::vector<uint8_t> firstPage;   // page 0 of the header on the card
    // Blocks `header` lists as free that still hold data: no write takes
    // them before they are erased with the header's write.
    std::vector<uint32_t> held;
    std::vector<uint8_t> isHeld;      // per block

    // Forgets what is pending; whether the host gathers stays.
    void drop()
    {
        const bool keep = on;
        *this = MessageBatch{};
        on = keep;
    }
};

// What stays between operations: geometry, card kind, progress, action mode.
struct ModuleState {
    Geometry geometry;
    uint16_t firmwareVersion = 0;
    int cardKind = kKindBlank;
    int32_t actionMode = 0;
    int32_t position = 0;   // blocks done by the running operation
    int32_t length = 0;     // blocks it expects to touch
    bool connected = false;
    // The last header read came from the copy in the journal block (block 0
    // blank or damaged by an interrupted header write).
    bool headerFromJournal = false;
    MessageBatch batch;
};

struct Hooks {
    // Runs the host's waiting events between blocks of long operations.
    std::function<void()> pumpMessages;
    // Monotonic milliseconds; tests inject a clock they move themselves.
    std::function<int64_t()> nowMs;
    // Told whenever Position or Length changes.
    std::function<void(int32_t position, int32_t length)> progress;
    // How long a reply or the read data may take; tests on a real clock
    // shorten it.
    int32_t replyBudgetMs = 4000;
};


constexpr uint32_t kCardDataFileSize = 36352;

class PldCore {
public:
    PldCore(Transport& transport, ModuleState& state, Hooks hooks = {});

    ModuleState& state() { return state_; }
    Transport& transport() { return transport_; }
    // Message, card data and statistics files are read into the caller's
    // staging names (see ReplacingFile).
    void setStagedFiles(bool on) { stagedFiles_ = on; }

    // --- command protocol ---------------------------------------------------
    static size_t pldMakeCommand(uint8_t code, uint32_t pageAddress, uint8_t pagesPerBlock,
                                 uint8_t* frame);
    int32_t pldSendCommand(uint8_t code, uint32_t pageAddress, uint8_t* data);
    int32_t pldReadBlock(uint32_t block, uint8_t* buffer);
    int32_t pldReadPages(uint32_t pageAddress, uint32_t count, uint8_t* buffer);
    int32_t pldWriteBlock(uint32_t block, const uint8_t* buffer);
    int32_t pldEraseBlock(uint32_t block);
    int32_t pldWritePage(uint32_t pageAddress, const uint8_t* page);
    int32_t pldIdentify();
    void pldDisconnect();

    // --- card store ---------------------------------------------------------
    int32_t pldReadHeader(uint8_t* header);
    static uint16_t pldHeaderSum(const uint8_t* header, int kind);
    int32_t pldWriteHeader(uint8_t* header);
    static uint16_t pldBlockSum(uint8_t* data, uint8_t owner, uint32_t* areaLength, bool store);
    int32_t pldReadSystemBlock(uint8_t owner, uint8_t* buffer, uint32_t length, const uint8_t* header);
    int32_t pldWriteSystemBlock(uint8_t owner, uint8_t* data, uint32_t length, uint8_t* header);
    static uint16_t pldFindJournalBlock(const uint8_t* header, uint32_t blockCount);
    int32_t pldSetJournal(uint8_t marker, uint16_t journalBlock);
    int32_t pldReadBlockOwner(uint8_t& owner, uint32_t block);
    uint16_t pldFlushToFreeBlock(uint32_t fill, uint32_t startIndex, uint32_t blockCount, uint8_t* map,
                                 int32_t& writeResult, uint8_t owner, const uint8_t* blockBuffer);
    int32_t pldFreeMessage(uint8_t* header, int channel, uint32_t blockCount);
    void PumpMessages();

    // Header read of every card operation: 0 only for the unit's own card.
    int32_t openUnitCard(uint8_t* header);

    // --- card data file -----------------------------------------------------
    int32_t pldReadCardData(const std::string& fileName);
    int32_t pldWriteCardData(const std::string& fileName, const CardBlockFlags& flags, bool versionCheck);

    // --- messages -----------------------------------------------------------
    int32_t pldReadMessage(int channel, const std::string& fileName);
    int32_t pldWriteMessage(int channel, const std::string& fileName);
    // The same with the message as the bytes of a .WAV file in memory
    // (channels 1-95). A read adds the file's bytes at the end of `wav`, and
    // only when it returns 0.
    int32_t pldReadMessage(int channel, MessageBytes& wav);
    int32_t pldWriteMessage(int channel, std::span<const uint8_t> wav);
    int32_t pldEraseMessage(int channel) { return pldWriteMessage(channel, std::string()); }
    int32_t pldReadMsgData(int channel, uint32_t k, uint8_t* buffer, uint32_t& byteCount);
    // From here on, writes and erasures of channels 1-95 share one journal
    // cycle: the card's header is written, and the blocks the messages
    // replaced are erased, when the batch ends, when the free blocks run
    // short, or before any other operation. Until then the card's repair
    // gives back every message as it was before the batch; a message whose
    // write fails is left as it was and the batch is written at once. Each
    // call checks that the card is still the one the batch began on.
    void pldBeginMessageBatch() { state_.batch.on = true; }
    // Writes what the batch holds and ends it.
    int32_t pldEndMessageBatch();
    // Writes what the batch holds; the batch goes on. Every operation other
    // than a batched message write calls it first.
    int32_t pldSettleMessageBatch();

    // --- format, verification, repair, queries ------------------------------
    int32_t pldFormat();
    int32_t pldFormatCard(int detectedKind, int newKind);
    void pldMakeHeader(uint8_t* header, int detectedKind, int newKind);
    int32_t pldEraseAllBlocks(uint8_t* newHeader, int detectedKind, int newKind, uint32_t& badCount);
    int32_t pldCheckCard();
    static int32_t pldCheckCardId(const uint8_t* header);
    int32_t pldReadSystemBlockChecked(uint8_t owner, uint8_t* workBuffer, uint32_t length);
    int32_t pldWriteSystemBlockData(uint8_t owner, uint8_t* data, uint32_t length);
    int32_t pldRepairMessages();
    int32_t pldRepair(int32_t verificationCode);
    int32_t pldGetCardError();
    int32_t pldGetCpuVersion(uint16_t& version);
    int32_t pldGetBlockSize(uint32_t& bytesPerBlock);
    int32_t pldGetMessageTime(int channel);
    int32_t pldGetCardInfo(int figure);
    int32_t pldByteToTime(int32_t byteCount);

    // --- call statistics ----------------------------------------------------
    int32_t pldSaveTotalData(const std::string& fileName, const std::string& outDate);

    void setPosition(int32_t position);
    void setLength(int32_t length);
    void addPosition(int32_t n = 1) { setPosition(state_.position + n); }

private:
    int64_t now() const;
    // A whole output file, replaced safely or staged for the caller.
    int32_t writeOutFile(const std::string& fileName, const std::vector<uint8_t>& bytes) const;
    // Identify on a connection of its own, closed again after.
    int32_t identifyAfresh();
    // A message read into a file or into memory (one of the two is given).
    int32_t readMessage(int channel, const std::string* fileName, MessageBytes* wav);
    // A message written from a file (an empty name erases) or from memory.
    int32_t writeMessage(int channel, const std::string& fileName, const std::span<const uint8_t>* wav);
    int32_t hexToChannel96(uint8_t* header, uint16_t journal, const std::string& fileName);
    int32_t completeMessageWrite(uint8_t* header, uint16_t journal, int channel, int32_t outcome,
                                 uint32_t d, uint32_t written, uint32_t storedLength,
                                 const std::vector<uint32_t>& released);
    // The header's new counts and map after a message write.
    void settleMessageWrite(uint8_t* header, int channel, int32_t outcome, uint32_t d, uint32_t written,
                            uint32_t storedLength, const std::vector<uint32_t>& released);

    // --- message batch --------------------------------------------------------
    // The card of a batch begun earlier, checked again on this connection.
    int32_t resumeBatch();
    // The batch's header written, its held blocks erased, and the journal
    // set again (keepOpen) or cleared; on a failure the batch is dropped and
    // the journal left for the repair.
    int32_t flushBatch(bool keepOpen);
    int32_t settleBatch();
    // A channel's blocks listed free in the batch's header and held.
    void holdChannel(int channel);
    void hold(uint32_t block);
    // Free blocks of the batch's header that can be written now.
    uint32_t writableFree() const;
    int32_t awaitReply(uint8_t expectedEcho, int32_t timeoutResult, uint8_t* reply);

    // --- header protection ----------------------------------------------------
    // Marker of the journal block, read once per operation and then kept.
    int32_t journalMarker(uint16_t journalBlock, uint8_t& marker);
    // 610 while the journal names an unfinished operation.
    int32_t refusePendingJournal(const uint8_t* header);
    int32_t putHeaderCopy(const uint8_t* header, uint16_t journalBlock);
    int32_t writeBlockZero(const uint8_t* header);
    int32_t findHeaderCopy(uint8_t* header);
    // A system area rewritten into a free block; the old block is returned
    // for erasing once the header lists the new one.
    int32_t stageArea(uint8_t* header, uint8_t owner, uint8_t* data, uint32_t length, uint32_t& oldBlock);
    // Erases blocks the header now lists as free; a failed erase marks the
    // block bad and rewrites the header.
    int32_t eraseReleased(uint8_t* header, const std::vector<uint32_t>& blocks);
    int32_t repairJournal(uint8_t* header);
    int32_t formatKeepingData(const uint8_t* oldHeader, uint8_t* newHeader);
    // Header written (when asked), released blocks erased, journal cleared.
    int32_t completeJournal(uint8_t* header, uint16_t journal, int writeHeader, const std::vector<uint32_t>& released);

    struct JournalCache {
        uint32_t block = UINT32_MAX;
        uint8_t marker = 0xFF;
        int copies = -1;   // header copies after the marker page, -1 unknown
    };
    JournalCache journal_;

    Transport& transport_;
    ModuleState& state_;
    Hooks hooks_;
    bool stagedFiles_ = false;
};

// The connection of one card operation, closed however the operation ends.
// A tracked operation starts Position and Length at 0 and ends with Position
// at Length, so the host's progress always completes.
class CardSession {
public:
    enum Progress { Untracked, Tracked };
    CardSession(PldCore& core, Progress progress) : core_(core), progress_(progress)
    {
        if (progress_ == Tracked) {
            core_.setPosition(0);
            core_.setLength(0);
        }
    }
    ~CardSession()
    {
        core_.pldDisconnect();
        if (progress_ == Tracked)
            core_.setPosition(core_.state().length);
    }
    CardSession(const CardSession&) = delete;
    CardSession& operator=(const CardSession&) = delete;

private:
    PldCore& core_;
    Progress progress_;
};

// Text of a result code, UTF-8.
std::string pldErrorMessage(int32_t code);

// The 7-character marks a channel-96 program image carries at bytes 3-9 of
// its first block and 16128-16134 of its eighth.
constexpr char kProgramMakerMark[] = "MKTELCO";
constexpr char kProgramModelMark[] = "MK586EN";
constexpr uint32_t kProgramImageSize = 131072;

// Whether the 8 bytes are the card id, letters in either case.
bool sameCardId(const uint8_t* bytes, const char* id);
// Known card ids and the kind a header's first bytes give.
int cardKindOf(const uint8_t* header);
// Area place: owner code in the map and byte offset within its block.
bool areaPlace(uint8_t owner, uint8_t& mapOwner, uint32_t& offsetInBlock, uint32_t& size);

} // namespace pld
