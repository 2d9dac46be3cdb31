#pragma once
// A NAND card kept in a sparse file: a 64-byte head, one table entry per
// block, then the data of the blocks that have been programmed. An erased
// block takes no room. Writes go straight to the file, so an image left by a
// killed program looks like a card pulled in the middle of a command.
#include <cstdint>
#include <string>
#include <vector>

namespace pld {

class CardImage {
public:
    CardImage() = default;
    ~CardImage();
    CardImage(const CardImage&) = delete;
    CardImage& operator=(const CardImage&) = delete;

    // Creates a blank card (every block erased). factoryBad blocks carry a
    // non-0xFF byte in their first page and refuse erase and program.
    static bool create(const std::string& path, uint8_t chip1Code, uint8_t chip2Code,
                       const std::vector<uint32_t>& factoryBad, uint16_t firmware,
                       std::string* error = nullptr);

    // Opens an existing image; a damaged one is refused with a message.
    bool open(const std::string& path, std::string* error = nullptr);
    void close();
    bool isOpen() const { return fd_ >= 0; }
    // The open file still has a name (not removed or renamed over).
    bool stillLinked() const;

    uint8_t chip1Code() const { return chip1_; }
    uint8_t chip2Code() const { return chip2_; }
    uint16_t firmware() const { return firmware_; }
    uint32_t blocks() const { return blocks_; }
    uint32_t bytesPerBlock() const { return blockBytes_; }
    bool isFactoryBad(uint32_t block) const;
    bool isErased(uint32_t block) const;
    uint32_t storedBlocks() const;

    // Reads `count` bytes at `offset` within a block (0xFF where erased).
    bool read(uint32_t block, uint32_t offset, uint8_t* data, uint32_t count);
    // NAND program: bits can only go from 1 to 0.
    bool program(uint32_t block, uint32_t offset, const uint8_t* data, uint32_t count);
    bool erase(uint32_t block);

private:
    static constexpr uint32_t kErased = 0;
    static constexpr uint32_t kFactoryBad = 0xFFFFFFFFu;
    uint64_t slotOffset(uint32_t slot) const;
    bool writeEntry(uint32_t block);
    uint32_t takeFreeSlot();
    void giveFreeSlot(uint32_t slot);
    // Page masks: every page of a block, and the pages a byte range touches.
    uint32_t allPages() const;
    uint32_t pagesOf(uint32_t offset, uint32_t count) const;

    int fd_ = -1;
    uint8_t chip1_ = 0, chip2_ = 0;
    uint16_t firmware_ = 0;
    uint32_t blocks_ = 0;
    uint32_t blockBytes_ = 0;
    uint64_t dataStart_ = 0;
    std::vector<uint32_t> table_;     // per block: 0 erased, ~0 bad, else slot + 1
    // Per programmed block: the pages known to be blank since this image
    // was opened, which a program can write without reading them first.
    std::vector<uint32_t> blankPages_;
    std::vector<uint32_t> freeSlots_;    // a heap, the lowest slot first
    uint32_t slotCount_ = 0;
};

} // namespace pld
