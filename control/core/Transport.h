#pragma once
// The seam between the control core and a PLD-740: an emulated reader over a
// card image file, or the real one on libusb bulk endpoints.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace pld {

class Transport {
public:
    virtual ~Transport() = default;
    // Is a reader present at all? (false: 112)
    virtual bool discover() = 0;
    // Opens both directions (false: 100).
    virtual bool open() = 0;
    virtual void close() = 0;
    // Commands and data out. False on a failed transfer.
    virtual bool write(const uint8_t* data, size_t count, size_t& written) = 0;
    // Replies and data in; returns within timeoutMs. A read that saw nothing
    // before its time-out returns true with got == 0.
    virtual bool read(uint8_t* data, size_t count, size_t& got, int timeoutMs) = 0;
};

// The reader the environment names: PLD740_CARD_IMAGE=<file> selects the
// emulated reader, otherwise libusb with the id of readerUsbId()
// (PLD740_USB_ID=vvvv:pppp, else the user's reader file).
std::unique_ptr<Transport> makeTransportFromEnvironment();

} // namespace pld
