#pragma once
// The real PLD-740 on libusb-1.0: bulk OUT carries frames and write data,
// bulk IN carries replies and read data.
#include "core/Transport.h"

#include <cstdint>
#include <string>

struct libusb_context;
struct libusb_device_handle;

namespace pld {

class UsbTransport : public Transport {
public:
    UsbTransport(uint16_t vendor, uint16_t product);
    ~UsbTransport() override;

    bool discover() override;
    bool open() override;
    void close() override;
    bool write(const uint8_t* data, size_t count, size_t& written) override;
    bool read(uint8_t* data, size_t count, size_t& got, int timeoutMs) override;

    // Why the last open() failed, when the reader was there (no permission,
    // in use); empty otherwise.
    const std::string& problem() const { return problem_; }

private:
    void cleanPipes();

    uint16_t vendor_, product_;
    libusb_context* ctx_ = nullptr;
    libusb_device_handle* handle_ = nullptr;
    int interface_ = -1;
    uint8_t epOut_ = 0, epIn_ = 0;
    std::string problem_;
};

// "vvvv:pppp" in hex; false when the text is not of that form.
bool parseUsbId(const char* text, uint16_t& vendor, uint16_t& product);

} // namespace pld
