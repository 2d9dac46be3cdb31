#pragma once
// The emulated PLD-740 presented at the kernel's USB device interface: a
// umockdev testbed holds a device with the reader's descriptors (one
// vendor-specific interface, bulk OUT 0x01 and bulk IN 0x82) and answers its
// usbdevfs URBs with the emulated reader's command handling, so the libusb
// backend runs unchanged against it. As on a real bus, each open device node
// (a program) has its own URBs, one of them at a time holds the interface,
// and what the reader has queued to send stays queued across claim and
// release until someone reads it. Bus faults a real reader and cable produce
// are injected here; card faults stay with the emulator.
//
// The test program must run with umockdev's preload library; see
// usbTestEnvironment().
#include "core/EmulatedPld740.h"

#include <cstdint>
#include <deque>
#include <map>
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
    long unplugAtOut = -1;       // this OUT URB is cut off and the reader is gone
    long unplugAtIn = -1;        // the reader is gone while the host waits for this chunk
    long stuckOut = -1;          // the reader never takes this OUT URB (NAKs until cancelled)
    long lateIn = -1;            // this chunk comes only after its operation released the reader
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

    // The device leaves the bus (sysfs and device node) and comes back,
    // at the same address or, as after a real replug, at the next one.
    void unplug();
    void replug(bool newAddress = false);
    // The device node as the kernel would make it for a user without access.
    void denyAccess(bool deny);
    // The reader halts an endpoint on its own, between transfers.
    void halt(uint8_t endpoint);
    // A kernel driver bound to the reader's interface; usbdevfs gets the
    // interface only by detaching it. Reattached when usbdevfs lets go.
    void bindKernelDriver(bool bound);
    bool kernelDriverBound() const;

    std::string devNode() const;   // path inside the testbed

    // Called from umockdev's ioctl thread.
    bool handleIoctl(UMockdevIoctlClient* client);
    void clientVanished(UMockdevIoctlClient* client);

private:
    struct Urb {
        UMockdevIoctlData* data = nullptr;   // the client's struct usbdevfs_urb
        UMockdevIoctlData* buffer = nullptr; // and its data buffer (IN URBs)
        bool in = false;
        int status = 0;
        bool ready = false;
    };
    // One open device node: its URBs, and whether it still refers to the
    // device on the bus (an unplug ends that for good).
    struct Client {
        std::deque<Urb> flying;
        std::deque<Urb> discarded;
        bool gone = false;
    };
    void addDevice();
    std::string nodePath() const;
    bool fillIn(Client& c, Urb& u);
    void releaseInterface();
    void cutOff();
    static void finish(Urb& u, int status, int actual);
    static void release(Urb& u);

    pld::EmulatedPld740& reader_;
    UMockdevTestbed* testbed_ = nullptr;
    UMockdevIoctlBase* handler_ = nullptr;
    std::string root_;
    mutable std::recursive_mutex mutex_;   // a closed node is told of on the ioctl thread
    BusFaults faults_;
    std::map<UMockdevIoctlClient*, Client> clients_;
    UMockdevIoctlClient* owner_ = nullptr;   // holds the interface
    // Packets the reader has ready to send, ahead of what the emulator
    // still queues; a late packet waits in `late_` until its operation ends.
    std::deque<std::vector<uint8_t>> fifo_;
    std::deque<std::vector<uint8_t>> late_;
    std::set<uint8_t> halted_;
    long outUrbs_ = 0;
    long blockOuts_ = 0;
    long inChunks_ = 0;
    int devnum_ = 2;
    bool driverInstalled_ = false;
    bool driverBound_ = false;
    bool unplugged_ = false;
    bool present_ = false;
};

// Empty when the preload library is active (the test program re-executes
// itself with it once); otherwise why the usbdevfs tests cannot run.
const std::string& usbTestEnvironment();

} // namespace pldtest
