#pragma once
// The PLD-740 in software: a card image file behind the device's own command
// frames and replies, with faults that tests can inject. The card counts as
// inserted while the image file exists.
#include "core/CardImage.h"
#include "core/Transport.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <set>
#include <string>
#include <sys/types.h>
#include <vector>

namespace pld {

struct EmulatorFaults {
    int resendRequests = 0;          // the next frames are answered 0xEE
    int lateReplies = 0;             // a reply with a foreign echo precedes the next replies
    int strayPackets = 0;            // an 8-byte packet precedes the next read data
    long withholdReplyAt = -1;       // frame number (from 1) that gets no reply at all
    std::set<uint32_t> eraseFails;   // erase answers 0xBB
    std::set<uint32_t> programFails; // program answers 0xAA after the data
    bool noCard = false;             // reader empty although the file exists
    long powerCutAfter = -1;         // commands after the k-th one fail (-1: never)
    bool deviceAbsent = false;       // discover() fails: 112
    bool openFails = false;          // open() fails: 100
};

struct EmulatorLogEntry {
    uint8_t code;       // full command code, whole-block bit included
    uint32_t block;
    uint8_t page;
    uint8_t status;     // status byte answered (of the last reply)
};

class EmulatedPld740 : public Transport {
public:
    explicit EmulatedPld740(std::string imagePath);
    ~EmulatedPld740() override;
    EmulatedPld740(const EmulatedPld740&) = delete;
    EmulatedPld740& operator=(const EmulatedPld740&) = delete;

    bool discover() override;
    bool open() override;
    void close() override;
    bool write(const uint8_t* data, size_t count, size_t& written) override;
    bool read(uint8_t* data, size_t count, size_t& got, int timeoutMs) override;

    EmulatorFaults faults;
    std::vector<EmulatorLogEntry> log;
    // Commands carried out since the last reset (frames accepted).
    long commands() const { return commands_; }
    void resetCounters() { commands_ = 0; frames_ = 0; log.clear(); }
    // Called when a read finds nothing to hand out (a withheld reply);
    // tests advance their clock here, the default sleeps.
    std::function<void(int timeoutMs)> idle;
    // Why the card is absent, when the image file is damaged.
    const std::string& imageError() const { return imageError_; }
    // Why the last open() failed or the card went missing while the reader
    // was there (another program holds the image); empty otherwise.
    const std::string& problem() const { return problem_; }

private:
    void reply(uint8_t status, uint8_t echo, uint8_t b2 = 0, uint8_t b4 = 0, uint16_t fw = 0);
    void queue(std::vector<uint8_t> chunk);
    bool cardPresent();
    bool holdImage();
    void releaseImage();
    static int64_t tick();
    void runFrame(const uint8_t* frame);
    void runData(const uint8_t* data, size_t count);

    std::string path_;
    CardImage image_;
    std::string imageError_;
    std::string problem_;
    // The image this connection holds (an exclusive flock, as a claimed
    // USB interface is held), and which file that is.
    int heldFd_ = -1;
    dev_t heldDevice_ = 0;
    ino_t heldInode_ = 0;
    int64_t linkedAt_ = -1;   // the tick at which the image last had its name
    bool opened_ = false;
    // What the device sends next. The data of a read is a place on the card,
    // copied from the image straight into the host's buffer when it is read
    // whole (length 0: `bytes` as they are).
    struct Chunk {
        std::vector<uint8_t> bytes;
        uint32_t block = 0, offset = 0, length = 0;
    };
    std::deque<Chunk> out_;
    long commands_ = 0;
    long frames_ = 0;
    // pending write data phase
    bool awaitingData_ = false;
    uint32_t pendBlock_ = 0, pendOffset_ = 0, pendLength_ = 0;
};

} // namespace pld
