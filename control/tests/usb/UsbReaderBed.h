#pragma once
// The emulated PLD-740 presented at the kernel's USB device interface: a
// umockdev testbed holds a device with the reader's descriptors (one
// vendor-specific interface, bulk OUT 0x01 and bulk IN 0x82) and answers its
// usbdevfs URBs with the emulated reader's command handling, so the libusb
// backend runs unchanged against it. Bus faults a real reader and cable
// produce are injected here; card faults stay with the emulator.
//
// The test program must run with umockdev's preload library; see
// usbTestEnvironment().
#include "core/EmulatedPld740.h"

#include <cstdint>
#include <deque>
#include <mutex>
#include <set>
#include <string>
#include <vector>

typedef struct _UMockdevTestbed UMockdevTestbed;
typedef struct _UMockdevIoctlBase UMockdevIoctlBase;
typedef struct _UMockdevIoctlClient UMockdevIoctlClient;
typedef struct _UMockdevIoctlData UMockdevIoctlData;

namespace pldtest {

constexpr uint16_t kBedVendor = 0x1209;   // a test id, not a real reader's
constexpr uint16_t kBedProduct = 0x5740;
constexpr const char* kBedUsbId = "1209:5740";

// Faults of the bus, counted from the last resetBus(). OUT URBs and IN
// chunks (whole packets the reader sends) are numbered from 1.
struct BusFaults {
    long unplugAtBlockData = -1; // this whole-block OUT is cut off and the reader is gone
    long stallOut = -1;          // this OUT URB stalls its endpoint
    long stallIn = -1;           // the IN URB meant for this chunk stalls
    std::set<long> swallowIn;    // these chunks never arrive
    long shortInAt = -1;         // this chunk arrives cut to shortInBytes
    size_t shortInBytes = 0;
    long oversizeInAt = -1;      // this chunk arrives with 8 bytes too many
};

class UsbReaderBed {
public:
    // Presents `reader` (which stays the caller's) as the device.
    explicit UsbReaderBed(pld::EmulatedPld740& reader);
    ~UsbReaderBed();
    UsbReaderBed(const UsbReaderBed&) = delete;
    UsbReaderBed& operator=(const UsbReaderBed&) = delete;

    BusFaults& faults() { return faults_; }
    void resetBus();
    long outUrbs() const;
    bool unplugged() const;

    // The device leaves the bus (sysfs and device node) and comes back.
    void unplug();
    void replug();
    // The device node as the kernel would make it for a user without access.
    void denyAccess(bool deny);

    std::string devNode() const;   // path inside the testbed

    // Called from umockdev's ioctl thread.
    bool handleIoctl(UMockdevIoctlClient* client);

private:
    struct Urb {
        UMockdevIoctlData* data = nullptr;   // the client's struct usbdevfs_urb
        UMockdevIoctlData* buffer = nullptr; // and its data buffer (IN URBs)
        bool in = false;
        int status = 0;
        bool ready = false;
    };
    void addDevice();
    bool fillIn(Urb& u);
    static void finish(Urb& u, int status, int actual);
    static void release(Urb& u);

    pld::EmulatedPld740& reader_;
    UMockdevTestbed* testbed_ = nullptr;
    UMockdevIoctlBase* handler_ = nullptr;
    std::string root_;
    mutable std::mutex mutex_;
    BusFaults faults_;
    std::deque<Urb> flying_;
    std::deque<Urb> discarded_;
    std::set<uint8_t> halted_;
    long outUrbs_ = 0;
    long blockOuts_ = 0;
    long inChunks_ = 0;
    bool unplugged_ = false;
    bool present_ = false;
};

// Empty when the preload library is active (the test program re-executes
// itself with it once); otherwise why the usbdevfs tests cannot run.
const std::string& usbTestEnvironment();

} // namespace pldtest
