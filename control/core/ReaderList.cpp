/*
 * Scans the USB bus once and keeps the devices whose descriptors fit the reader's shape. Matching
 * needs no open device, so one the user may not open is still listed, with the error that explains
 * why. A device is opened after it has matched, and then just to fetch its strings. The libusb
 * context lives for a single scan, so results are plain values that hold no libusb objects.
 */
#include "core/ReaderList.h"

#include <libusb.h>

namespace pld {

bool looksLikeReader(uint8_t interfaceClass, std::span<const EndpointInfo> endpoints)
{
    if (interfaceClass != LIBUSB_CLASS_VENDOR_SPEC)
        return false;
    int in = 0, out = 0;
    for (const EndpointInfo& e : endpoints) {
        if ((e.attributes & 0x03) != LIBUSB_TRANSFER_TYPE_BULK)
            continue;
        ++((e.address & LIBUSB_ENDPOINT_IN) ? in : out);
    }
    // Endpoints of other transfer types don't count: bulk 0x81 and 0x02 plus interrupt 0x83 gives
    // 1 and 1, a match, while a further bulk 0x84 makes in 2 and fails.
    return in == 1 && out == 1;
}

namespace {

std::string stringOf(libusb_device_handle* h, uint8_t index)
{
    // Index 0 is how a USB descriptor says it has no such string.
    if (!h || index == 0)
        return {};
    unsigned char buf[256];
    const int n = libusb_get_string_descriptor_ascii(h, index, buf, sizeof buf);
    return n > 0 ? std::string(reinterpret_cast<const char*>(buf), size_t(n)) : std::string();
}

// The number of the first interface of the reader's shape, or -1.
int readerInterface(libusb_device* dev)
{
    libusb_config_descriptor* cfg = nullptr;
    // An unconfigured device has no active configuration, so its first one is examined instead.
    if (libusb_get_active_config_descriptor(dev, &cfg) != 0
        && libusb_get_config_descriptor(dev, 0, &cfg) != 0)
        return -1;
    int found = -1;
    for (int i = 0; i < cfg->bNumInterfaces && found < 0; ++i) {
        const libusb_interface& itf = cfg->interface[i];
        if (itf.num_altsetting < 1)
            continue;
        const libusb_interface_descriptor& alt = itf.altsetting[0];
        std::vector<EndpointInfo> eps;
        for (int e = 0; e < alt.bNumEndpoints; ++e)
            eps.push_back({alt.endpoint[e].bEndpointAddress, alt.endpoint[e].bmAttributes});
        // The descriptor's own number is kept, not i, since interface numbers may have gaps.
        if (looksLikeReader(alt.bInterfaceClass, eps))
            found = alt.bInterfaceNumber;
    }
    libusb_free_config_descriptor(cfg);
    return found;
}

} // namespace

bool listReaderCandidates(std::vector<ReaderCandidate>& out, std::string& error)
{
    out.clear();
    libusb_context* ctx = nullptr;
    if (int rc = libusb_init(&ctx); rc != 0) {
        error = libusb_strerror(rc);
        return false;
    }
    libusb_device** list = nullptr;
    const ssize_t n = libusb_get_device_list(ctx, &list);
    if (n < 0) {
        error = libusb_strerror(int(n));
        libusb_exit(ctx);
        return false;
    }
    for (ssize_t i = 0; i < n; ++i) {
        libusb_device_descriptor d{};
        if (libusb_get_device_descriptor(list[i], &d) != 0)
            continue;
        const int itf = readerInterface(list[i]);
        if (itf < 0)
            continue;
        ReaderCandidate c;
        c.id = {d.idVendor, d.idProduct};
        c.bus = libusb_get_bus_number(list[i]);
        c.address = libusb_get_device_address(list[i]);
        c.interfaceNumber = itf;
        libusb_device_handle* h = nullptr;
        // On failure h stays null, the strings stay empty and the candidate is still added.
        c.openError = libusb_open(list[i], &h);
        c.permissionDenied = c.openError == LIBUSB_ERROR_ACCESS;
        if (h) {
            c.maker = stringOf(h, d.iManufacturer);
            c.product = stringOf(h, d.iProduct);
            libusb_close(h);
        }
        out.push_back(std::move(c));
    }
    // The 1 also drops the list's device references, which must happen before the context goes.
    libusb_free_device_list(list, 1);
    libusb_exit(ctx);
    return true;
}

} // namespace pld
