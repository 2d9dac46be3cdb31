#include "core/UsbTransport.h"

#include "core/EmulatedPld740.h"
#include "core/ReaderConfig.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <libusb.h>
#include <vector>

namespace pld {

namespace {
// Time a frame write may take before it counts as failed.
constexpr unsigned kWriteTimeoutMs = 4000;
// What is left in the reader arrives within a few packets' time; the drain
// reads at most this many transfers of up to four blocks each.
constexpr unsigned kDrainTimeoutMs = 20;
constexpr int kDrainReads = 16;
constexpr int kDrainBytes = 64 * 1024;

libusb_device* findDevice(libusb_context* ctx, uint16_t vendor, uint16_t product,
                          libusb_device*** listOut)
{
    libusb_device** list = nullptr;
    ssize_t n = libusb_get_device_list(ctx, &list);
    *listOut = list;
    for (ssize_t i = 0; i < n; ++i) {
        libusb_device_descriptor d{};
        if (libusb_get_device_descriptor(list[i], &d) == 0 && d.idVendor == vendor
            && d.idProduct == product)
            return list[i];
    }
    return nullptr;
}
} // namespace

bool parseUsbId(const char* text, uint16_t& vendor, uint16_t& product)
{
    if (!text || std::strlen(text) != 9 || text[4] != ':')
        return false;
    auto hex4 = [](const char* p, uint16_t& out) {
        uint16_t v = 0;
        for (int i = 0; i < 4; ++i) {
            char c = p[i];
            int d = (c >= '0' && c <= '9') ? c - '0'
                    : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                    : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                             : -1;
            if (d < 0)
                return false;
            v = uint16_t(v * 16 + d);
        }
        out = v;
        return true;
    };
    return hex4(text, vendor) && hex4(text + 5, product);
}

UsbTransport::UsbTransport(uint16_t vendor, uint16_t product) : vendor_(vendor), product_(product) {}

UsbTransport::~UsbTransport()
{
    close();
    if (ctx_)
        libusb_exit(ctx_);
}

bool UsbTransport::discover()
{
    if (!ctx_ && libusb_init(&ctx_) != 0) {
        ctx_ = nullptr;
        return false;
    }
    libusb_device** list = nullptr;
    bool found = findDevice(ctx_, vendor_, product_, &list) != nullptr;
    if (list)
        libusb_free_device_list(list, 1);
    return found;
}

bool UsbTransport::open()
{
    close();
    problem_.clear();
    if (!ctx_)
        return false;
    libusb_device** list = nullptr;
    libusb_device* dev = findDevice(ctx_, vendor_, product_, &list);
    bool ok = false;
    libusb_config_descriptor* cfg = nullptr;
    const int opened = dev ? libusb_open(dev, &handle_) : LIBUSB_ERROR_NO_DEVICE;
    if (opened == LIBUSB_ERROR_ACCESS) {
        // The reader is there; the user may not use it. Not a missing driver.
        char node[40];
        std::snprintf(node, sizeof node, "/dev/bus/usb/%03d/%03d", int(libusb_get_bus_number(dev)),
                      int(libusb_get_device_address(dev)));
        problem_ = std::string("no permission to open the reader's device node ") + node;
    }
    if (opened == 0 && libusb_get_active_config_descriptor(dev, &cfg) == 0) {
        // The first interface with a bulk endpoint each way is the reader's.
        for (int i = 0; i < cfg->bNumInterfaces && !ok; ++i) {
            const libusb_interface& itf = cfg->interface[i];
            if (itf.num_altsetting < 1)
                continue;
            const libusb_interface_descriptor& alt = itf.altsetting[0];
            uint8_t out = 0, in = 0;
            for (int e = 0; e < alt.bNumEndpoints; ++e) {
                const libusb_endpoint_descriptor& ep = alt.endpoint[e];
                if ((ep.bmAttributes & 0x03) != LIBUSB_TRANSFER_TYPE_BULK)
                    continue;
                if (ep.bEndpointAddress & LIBUSB_ENDPOINT_IN) {
                    if (!in)
                        in = ep.bEndpointAddress;
                } else if (!out) {
                    out = ep.bEndpointAddress;
                }
            }
            if (in && out) {
                libusb_set_auto_detach_kernel_driver(handle_, 1);
                const int claimed = libusb_claim_interface(handle_, alt.bInterfaceNumber);
                if (claimed == 0) {
                    interface_ = alt.bInterfaceNumber;
                    epIn_ = in;
                    epOut_ = out;
                    ok = true;
                    cleanPipes();
                } else if (claimed == LIBUSB_ERROR_BUSY) {
                    problem_ = "the reader is in use by another program";
                }
            }
        }
    }
    if (cfg)
        libusb_free_config_descriptor(cfg);
    if (list)
        libusb_free_device_list(list, 1);
    if (!ok)
        close();
    return ok;
}

// A halt, or a reply the reader sent after an earlier operation (here or in
// another program) had given up on it, would otherwise meet this
// operation's first command: a time-out would cost the next operation too.
void UsbTransport::cleanPipes()
{
    libusb_clear_halt(handle_, epOut_);
    libusb_clear_halt(handle_, epIn_);
    std::vector<uint8_t> stale(kDrainBytes);
    for (int i = 0; i < kDrainReads; ++i) {
        int done = 0;
        const int rc = libusb_bulk_transfer(handle_, epIn_, stale.data(), int(stale.size()), &done,
                                            kDrainTimeoutMs);
        if (rc != 0 && rc != LIBUSB_ERROR_OVERFLOW)
            break;
    }
}

void UsbTransport::close()
{
    if (handle_) {
        if (interface_ >= 0)
            libusb_release_interface(handle_, interface_);
        libusb_close(handle_);
    }
    handle_ = nullptr;
    interface_ = -1;
}

bool UsbTransport::write(const uint8_t* data, size_t count, size_t& written)
{
    written = 0;
    if (!handle_)
        return false;
    int done = 0;
    int rc = libusb_bulk_transfer(handle_, epOut_, const_cast<uint8_t*>(data), int(count), &done,
                                  kWriteTimeoutMs);
    written = size_t(done);
    if (rc == LIBUSB_ERROR_PIPE)   // a stalled endpoint stays halted until cleared
        libusb_clear_halt(handle_, epOut_);
    return rc == 0;
}

bool UsbTransport::read(uint8_t* data, size_t count, size_t& got, int timeoutMs)
{
    got = 0;
    if (!handle_)
        return false;
    int done = 0;
    int rc = libusb_bulk_transfer(handle_, epIn_, data, int(count), &done,
                                  unsigned(timeoutMs > 0 ? timeoutMs : 1));
    got = size_t(done);
    if (rc == LIBUSB_ERROR_PIPE)
        libusb_clear_halt(handle_, epIn_);
    // Silence until the time-out is not a failure: the exchange above
    // judges its own budget and reads on or gives up.
    return rc == 0 || rc == LIBUSB_ERROR_TIMEOUT;
}

std::unique_ptr<Transport> makeTransportFromEnvironment()
{
    if (const char* image = std::getenv("PLD740_CARD_IMAGE"); image && *image)
        return std::make_unique<EmulatedPld740>(image);
    const std::optional<UsbId> id = readerUsbId();
    if (!id) {
        // No reader configured: every command finds no device (112).
        struct Absent : Transport {
            bool discover() override { return false; }
            bool open() override { return false; }
            void close() override {}
            bool write(const uint8_t*, size_t, size_t& w) override { return (w = 0, false); }
            bool read(uint8_t*, size_t, size_t& g, int) override { return (g = 0, false); }
        };
        return std::make_unique<Absent>();
    }
    return std::make_unique<UsbTransport>(id->vendor, id->product);
}

} // namespace pld
