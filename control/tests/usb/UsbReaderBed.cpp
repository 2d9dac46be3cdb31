/*
 * Answers usbdevfs ioctls in-process, turning submitted URBs into writes to and reads from an
 * emulated reader. Before main, the program restarts itself under the preload library; the bed
 * then builds a testbed device and routes the ioctls of its node to handleIoctl. A submitted OUT
 * URB is normally executed at once, while an IN URB waits in its client's queue until a reap asks
 * fillIn for a packet. Ended URBs leave through a reap as well, so errors travel in the URB status
 * and not in the submit result. One recursive mutex guards the state shared by test code and the
 * ioctl thread; the private helpers expect it to be held.
 */
#include "tests/usb/UsbReaderBed.h"

#include <umockdev.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fstream>
#include <iterator>
#include <linux/ioctl.h>
#include <linux/usbdevice_fs.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pldtest {

namespace {

constexpr const char* kPreload = "libumockdev-preload.so.0";
constexpr const char* kReexecMark = "PLD_USB_BED_REEXEC";
constexpr const char* kSysPath = "/sys/devices/pci0000:00/usb1/1-1";
constexpr const char* kKernelDriver = "pld-test";

// RTLD_NOLOAD makes dlopen a pure query: it gives a handle only if the library is already in the
// process, and never loads it too late to intercept calls.
bool preloadActive() { return dlopen(kPreload, RTLD_LAZY | RTLD_NOLOAD) != nullptr; }

std::string& environmentProblem()
{
    // A function-local static is built on first use, so enterMockEnvironment can store a message
    // even though it may run before namespace-scope objects are initialised.
    static std::string problem;
    return problem;
}

// umockdev works only when its library is preloaded: the program starts
// itself again with it before anything else runs.
__attribute__((constructor)) void enterMockEnvironment()
{
    if (preloadActive())
        return;
    // The mark survives the exec. If it is set and the library is still absent, another restart
    // would fail the same way, so this ends what would be an endless exec loop.
    if (std::getenv(kReexecMark)) {
        environmentProblem() = std::string("umockdev's preload library ") + kPreload
                               + " did not load (is the umockdev package installed?)";
        return;
    }
    std::ifstream cmd("/proc/self/cmdline", std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(cmd)), std::istreambuf_iterator<char>());
    std::vector<char*> argv;
    // The kernel separates arguments with NUL bytes: for "prog\0-v\0" the loop stops at offsets 0
    // and 5 and ends at 8. An empty argument advances by one and is kept. The pointers refer into
    // `all`, which must stay unchanged until execv.
    for (size_t i = 0; i < all.size(); i += std::strlen(&all[i]) + 1)
        argv.push_back(&all[i]);
    argv.push_back(nullptr);
    std::string preload = kPreload;
    // Libraries that were already preloaded stay in the list, behind umockdev's.
    if (const char* old = std::getenv("LD_PRELOAD"); old && *old)
        preload += std::string(":") + old;
    ::setenv("LD_PRELOAD", preload.c_str(), 1);
    ::setenv(kReexecMark, "1", 1);
    ::execv("/proc/self/exe", argv.data());
    // Reached only when execv fails, since a successful call does not return.
    environmentProblem() = std::string("cannot restart the test program under umockdev: ") + std::strerror(errno);
}

std::string hex(const std::vector<uint8_t>& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string s;
    for (uint8_t b : bytes) {
        s += digits[b >> 4];
        s += digits[b & 15];
    }
    return s;
}

// Device, configuration, interface and the two bulk endpoints (512 bytes,
// high speed), as the reader reports them.
std::string descriptors()
{
    // Multi-byte fields are little-endian: vendor 0x1209 is stored as 09 12, and packet size 512
    // as 00 02. The configuration's total length of 32 must equal the 9 + 9 + 7 + 7 bytes from
    // there to the end, so adding a descriptor means changing it too.
    std::vector<uint8_t> d = {
        18, 1, 0x00, 0x02, 0, 0, 0, 64,
        uint8_t(kBedVendor), uint8_t(kBedVendor >> 8), uint8_t(kBedProduct), uint8_t(kBedProduct >> 8),
        0x00, 0x01, 1, 2, 0, 1,
        9, 2, 32, 0, 1, 1, 0, 0x80, 50,
        9, 4, 0, 0, 2, 0xFF, 0, 0, 0,
        7, 5, 0x01, 2, 0x00, 0x02, 0,
        7, 5, 0x82, 2, 0x00, 0x02, 0,
    };
    return hex(d);
}

gboolean onIoctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer self)
{
    return static_cast<UsbReaderBed*>(self)->handleIoctl(client);
}

// umockdev keeps one client object per open device node and drops it when
// the node is closed; the bed learns of that through a weak reference.
void onClientGone(gpointer self, GObject* client)
{
    // The object is already being torn down here, so the pointer may serve only as a key for
    // lookup and comparison.
    static_cast<UsbReaderBed*>(self)->clientVanished(reinterpret_cast<UMockdevIoctlClient*>(client));
}

usbdevfs_urb* urbOf(UMockdevIoctlData* d) { return reinterpret_cast<usbdevfs_urb*>(d->data); }

} // namespace

const std::string& usbTestEnvironment() { return environmentProblem(); }

UsbReaderBed::UsbReaderBed(pld::EmulatedPld740& reader) : reader_(reader)
{
    // Replies are handed out as they are asked for; an empty queue means the
    // reader has nothing to send (yet), never a pause.
    reader_.idle = [](int) {};
    testbed_ = umockdev_testbed_new();
    gchar* root = umockdev_testbed_get_root_dir(testbed_);
    root_ = root;
    g_free(root);
    handler_ = umockdev_ioctl_base_new();
    g_signal_connect_after(handler_, "handle-ioctl", G_CALLBACK(onIoctl), this);
    // Comes last because it attaches handler_ to testbed_, so both must exist.
    addDevice();
}

UsbReaderBed::~UsbReaderBed()
{
    {
        std::lock_guard lock(mutex_);
        for (auto& [client, c] : clients_) {
            // A client object may outlive the bed; without dropping the weak reference, its end
            // would call back into a destroyed object.
            g_object_weak_unref(G_OBJECT(client), onClientGone, this);
            for (auto* list : {&c.flying, &c.discarded})
                for (Urb& u : *list)
                    release(u);
        }
        clients_.clear();
    }
    g_object_unref(handler_);
    g_object_unref(testbed_);
}

std::string UsbReaderBed::nodePath() const
{
    char node[32];
    std::snprintf(node, sizeof node, "/dev/bus/usb/001/%03d", devnum_);
    return node;
}

void UsbReaderBed::addDevice()
{
    GError* error = nullptr;
    const std::string node = nodePath();
    umockdev_testbed_attach_ioctl(testbed_, node.c_str(), handler_, &error);
    if (error)
        g_error_free(error);
    const std::string num = node.substr(node.size() - 3);
    // The offsets strip prefixes: kSysPath + 4 drops "/sys", and node.substr(5) turns
    // "/dev/bus/usb/001/002" into "bus/usb/001/002". In the attribute lines the escaped \n belongs
    // to the value, and the real newline ends the record.
    const std::string text = std::string("P: ") + (kSysPath + 4) + "\n"
                             "N: " + node.substr(5) + "\n"
                             "E: SUBSYSTEM=usb\n"
                             "E: DEVTYPE=usb_device\n"
                             "E: DRIVER=usb\n"
                             "E: BUSNUM=001\n"
                             "E: DEVNUM=" + num + "\n"
                             "E: DEVNAME=" + node + "\n"
                             "A: busnum=1\\n\n"
                             "A: devnum=" + std::to_string(devnum_) + "\\n\n"
                             "A: speed=480\\n\n"
                             "A: bConfigurationValue=1\\n\n"
                             "H: descriptors="
                             + descriptors() + "\n";
    umockdev_testbed_add_from_string(testbed_, text.c_str(), &error);
    if (error)
        g_error_free(error);
    present_ = true;
}

void UsbReaderBed::resetBus()
{
    std::lock_guard lock(mutex_);
    // Faults and counters are cleared together so that numbering restarts at 1. Queued packets,
    // halted endpoints, the interface owner and the plug state are left as they are.
    faults_ = BusFaults{};
    outUrbs_ = 0;
    blockOuts_ = 0;
    inChunks_ = 0;
}

long UsbReaderBed::outUrbs() const
{
    std::lock_guard lock(mutex_);
    return outUrbs_;
}

bool UsbReaderBed::unplugged() const
{
    std::lock_guard lock(mutex_);
    return unplugged_;
}

std::string UsbReaderBed::devNode() const { return root_ + nodePath(); }

// The reader is off the bus: every transfer in flight ends as the kernel
// ends it, and every open node of it stays dead; the reader restarts empty.
void UsbReaderBed::cutOff()
{
    unplugged_ = true;
    for (auto& [client, c] : clients_) {
        // This outlasts replug(), which clears only unplugged_: a node opened before the unplug
        // keeps getting ENODEV, and the program has to open the device again.
        c.gone = true;
        // URBs that had already completed keep their result and can still be reaped.
        for (Urb& u : c.flying)
            if (!u.ready)
                finish(u, -ESHUTDOWN, 0);
    }
    owner_ = nullptr;
    reader_.close();
    fifo_.clear();
    late_.clear();
    halted_.clear();
}

void UsbReaderBed::unplug()
{
    {
        std::lock_guard lock(mutex_);
        cutOff();
    }
    // A fault that calls cutOff() leaves present_ true, because the sysfs entry and node still
    // exist. They are removed here, so unplug() is useful after such a fault too.
    if (present_) {
        umockdev_testbed_uevent(testbed_, kSysPath, "remove");
        umockdev_testbed_remove_device(testbed_, kSysPath);
        GError* error = nullptr;
        umockdev_testbed_detach_ioctl(testbed_, nodePath().c_str(), &error);
        if (error)
            g_error_free(error);
        present_ = false;
    }
}

void UsbReaderBed::replug(bool newAddress)
{
    // The removal must precede the increment of devnum_, because unplug() detaches the node by its
    // current number, for example 002 before the device returns as 003.
    if (newAddress)
        unplug();
    {
        std::lock_guard lock(mutex_);
        unplugged_ = false;
        if (newAddress)
            ++devnum_;
    }
    // Without a preceding unplug() and with the same address, the device was never removed, so
    // clearing unplugged_ is all that happens and no "add" event is sent.
    if (!present_) {
        addDevice();
        umockdev_testbed_uevent(testbed_, kSysPath, "add");
    }
}

void UsbReaderBed::denyAccess(bool deny) { ::chmod(devNode().c_str(), deny ? 0 : 0666); }

void UsbReaderBed::halt(uint8_t endpoint)
{
    std::lock_guard lock(mutex_);
    // The value is the full endpoint address with its direction bit, since lookups use 0x01 and
    // 0x82. It stays halted until a CLEAR_HALT or until the reader is cut off.
    halted_.insert(endpoint);
}

void UsbReaderBed::bindKernelDriver(bool bound)
{
    std::lock_guard lock(mutex_);
    // Kept apart from driverBound_ so that USBDEVFS_CONNECT knows, after a detach, whether there
    // is a driver to bind again.
    driverInstalled_ = bound;
    driverBound_ = bound;
}

bool UsbReaderBed::kernelDriverBound() const
{
    std::lock_guard lock(mutex_);
    return driverBound_;
}

// The interface is free again. The reader keeps what it has not sent yet,
// a late packet included: the next program to claim it reads that first.
void UsbReaderBed::releaseInterface()
{
    owner_ = nullptr;
    // Late packets go behind what fifo_ holds and ahead of what the emulator still queues, so if
    // packet 3 was late and 4 unread, the next owner reads 3, then 4. fillIn counts them again
    // under new numbers.
    for (auto& chunk : late_)
        fifo_.push_back(std::move(chunk));
    late_.clear();
    // The emulator is drained before close(), so what remains to be sent does not depend on how
    // closing treats its queue.
    for (;;) {
        std::vector<uint8_t> chunk(65536);
        size_t got = 0;
        if (!reader_.read(chunk.data(), chunk.size(), got, 0) || got == 0)
            break;
        chunk.resize(got);
        fifo_.push_back(std::move(chunk));
    }
    reader_.close();
}

void UsbReaderBed::clientVanished(UMockdevIoctlClient* client)
{
    std::lock_guard lock(mutex_);
    auto it = clients_.find(client);
    if (it != clients_.end()) {
        for (auto* list : {&it->second.flying, &it->second.discarded})
            for (Urb& u : *list)
                release(u);
        clients_.erase(it);
    }
    // The kernel releases what a closed node held.
    if (owner_ == client)
        releaseInterface();
}

void UsbReaderBed::release(Urb& u)
{
    // OUT URBs keep no buffer here. Copies of an Urb share the same references, so exactly one
    // copy may be released, after it has left its queue.
    if (u.buffer)
        umockdev_ioctl_data_unref(u.buffer);
    umockdev_ioctl_data_unref(u.data);
}

void UsbReaderBed::finish(Urb& u, int status, int actual)
{
    // The result goes into the client's own struct, which it reads after reaping; `ready` is what
    // lets the reap loop pick the URB up.
    usbdevfs_urb* urb = urbOf(u.data);
    urb->status = status;
    urb->actual_length = actual;
    u.status = status;
    u.ready = true;
}

// Hands the IN URB the reader's next packet, if it has one.
bool UsbReaderBed::fillIn(Client& c, Urb& u)
{
    usbdevfs_urb* urb = urbOf(u.data);
    if (unplugged_ || c.gone) {
        finish(u, -ESHUTDOWN, 0);
        return true;
    }
    // Checked before a packet is taken, so a halted endpoint neither loses nor counts one.
    if (halted_.count(0x82)) {
        finish(u, -EPIPE, 0);
        return true;
    }
    std::vector<uint8_t> chunk;
    for (;;) {
        if (!fifo_.empty()) {
            chunk = std::move(fifo_.front());
            fifo_.pop_front();
        } else {
            chunk.resize(65536);
            size_t got = 0;
            // False leaves the URB in flight, and the next reap tries again.
            if (!reader_.read(chunk.data(), chunk.size(), got, 0) || got == 0)
                return false;
            chunk.resize(got);
        }
        // Counted only once a packet is in hand, so empty polls do not shift the fault numbers.
        ++inChunks_;
        // The URB is an element of c.flying, which is how cutOff() reaches and finishes it.
        if (inChunks_ == faults_.unplugAtIn) {
            cutOff();   // ends this URB too
            return true;
        }
        // With swallowIn holding 2, the reap after packet 1 drops packet 2 and delivers packet 3
        // if it is there; otherwise the URB keeps waiting.
        if (faults_.swallowIn.count(inChunks_))
            continue;
        if (inChunks_ == faults_.lateIn) {
            late_.push_back(std::move(chunk));
            continue;
        }
        break;
    }
    // The packet already taken is dropped with the stall; clearing the halt does not bring it
    // back.
    if (inChunks_ == faults_.stallIn) {
        halted_.insert(0x82);
        finish(u, -EPIPE, 0);
        return true;
    }
    if (inChunks_ == faults_.shortInAt)
        chunk.resize(std::min(chunk.size(), faults_.shortInBytes));
    if (inChunks_ == faults_.oversizeInAt)
        chunk.resize(chunk.size() + 8, 0x55);
    // A packet larger than the buffer is truncated and reported: 520 bytes into 512 gives an
    // actual length of 512 and -EOVERFLOW.
    const size_t room = size_t(urb->buffer_length);
    const size_t n = std::min(room, chunk.size());
    // Through umockdev: the client may be another process (pldtool).
    umockdev_ioctl_data_update(u.buffer, 0, chunk.data(), int(n));
    finish(u, chunk.size() > room ? -EOVERFLOW : 0, int(n));
    return true;
}

bool UsbReaderBed::handleIoctl(UMockdevIoctlClient* client)
{
    const unsigned long request = umockdev_ioctl_client_get_request(client);
    UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
    std::lock_guard lock(mutex_);
    // Must run before clients_[client] creates the entry, so that each client gets one weak
    // reference and clientVanished runs once for it.
    if (!clients_.count(client))
        g_object_weak_ref(G_OBJECT(client), onClientGone, this);
    Client& c = clients_[client];
    auto done = [&](long result, int err) {
        umockdev_ioctl_client_complete(client, result, err);
        return TRUE;
    };
    // Reaping and discarding stay open after an unplug so that the program can collect its ended
    // URBs, as the REAP_AFTER_DISCONNECT capability promises.
    if ((unplugged_ || c.gone) && request != USBDEVFS_REAPURBNDELAY && request != USBDEVFS_REAPURB
        && request != USBDEVFS_DISCARDURB)
        return done(-1, ENODEV);
    // One program at a time holds the interface.
    auto claim = [&] {
        if (owner_ && owner_ != client)
            return done(-1, EBUSY);
        // The reader is opened only when the interface is free; a repeated claim by the owner
        // succeeds without a second open.
        if (!owner_ && !reader_.open())
            return done(-1, EBUSY);
        owner_ = client;
        return done(0, 0);
    };

    switch (request) {
    case USBDEVFS_GET_CAPABILITIES: {
        UMockdevIoctlData* d = umockdev_ioctl_data_resolve(arg, 0, sizeof(guint32), nullptr);
        *reinterpret_cast<guint32*>(d->data) = USBDEVFS_CAP_ZERO_PACKET | USBDEVFS_CAP_BULK_CONTINUATION
                                               | USBDEVFS_CAP_NO_PACKET_SIZE_LIM
                                               | USBDEVFS_CAP_REAP_AFTER_DISCONNECT;
        umockdev_ioctl_data_unref(d);
        return done(0, 0);
    }
    case USBDEVFS_CLAIMINTERFACE:
        if (driverBound_)
            return done(-1, EBUSY);
        return claim();
    case USBDEVFS_DISCONNECT_CLAIM: {
        UMockdevIoctlData* d = umockdev_ioctl_data_resolve(arg, 0, sizeof(usbdevfs_disconnect_claim), nullptr);
        const auto* dc = reinterpret_cast<const usbdevfs_disconnect_claim*>(d->data);
        // The comparison is bounded by the field size because the name comes from the client and
        // may lack a terminator.
        const bool named = std::strncmp(dc->driver, kKernelDriver, sizeof dc->driver) == 0;
        // True when the flags forbid detaching this driver. With EXCEPT_DRIVER and the name
        // "usbfs", `named` is false, so "pld-test" may be detached.
        const bool spare = ((dc->flags & USBDEVFS_DISCONNECT_CLAIM_IF_DRIVER) && !named)
                           || ((dc->flags & USBDEVFS_DISCONNECT_CLAIM_EXCEPT_DRIVER) && named);
        umockdev_ioctl_data_unref(d);
        if (driverBound_ && spare)
            return done(-1, EBUSY);
        // Tested before driverBound_ is cleared, so a request refused because of another owner
        // leaves the driver attached.
        if (owner_ && owner_ != client)
            return done(-1, EBUSY);
        driverBound_ = false;
        return claim();
    }
    case USBDEVFS_RELEASEINTERFACE:
        if (owner_ != client)
            return done(-1, EINVAL);
        releaseInterface();
        return done(0, 0);
    case USBDEVFS_GETDRIVER: {
        if (!driverBound_)
            return done(-1, ENODATA);
        UMockdevIoctlData* d = umockdev_ioctl_data_resolve(arg, 0, sizeof(usbdevfs_getdriver), nullptr);
        auto* gd = reinterpret_cast<usbdevfs_getdriver*>(d->data);
        std::snprintf(gd->driver, sizeof gd->driver, "%s", kKernelDriver);
        umockdev_ioctl_data_unref(d);
        return done(0, 0);
    }
    case USBDEVFS_IOCTL: {   // detach or reattach the kernel driver
        UMockdevIoctlData* d = umockdev_ioctl_data_resolve(arg, 0, sizeof(usbdevfs_ioctl), nullptr);
        const unsigned code = unsigned(reinterpret_cast<const usbdevfs_ioctl*>(d->data)->ioctl_code);
        umockdev_ioctl_data_unref(d);
        if (code == USBDEVFS_DISCONNECT) {
            if (!driverBound_)
                return done(-1, ENODATA);
            driverBound_ = false;
            return done(0, 0);
        }
        if (code == USBDEVFS_CONNECT) {
            if (owner_)
                return done(-1, EBUSY);
            driverBound_ = driverInstalled_;
            return done(0, 0);
        }
        return done(-1, ENOTTY);
    }
    case USBDEVFS_CLEAR_HALT: {
        UMockdevIoctlData* d = umockdev_ioctl_data_resolve(arg, 0, sizeof(unsigned int), nullptr);
        halted_.erase(uint8_t(*reinterpret_cast<unsigned int*>(d->data)));
        umockdev_ioctl_data_unref(d);
        return done(0, 0);
    }
    case USBDEVFS_SUBMITURB: {
        if (owner_ != client)
            return done(-1, EBUSY);
        UMockdevIoctlData* d = umockdev_ioctl_data_resolve(arg, 0, sizeof(usbdevfs_urb), nullptr);
        usbdevfs_urb* urb = urbOf(d);
        if (urb->type != USBDEVFS_URB_TYPE_BULK || (urb->endpoint != 0x01 && urb->endpoint != 0x82)) {
            umockdev_ioctl_data_unref(d);
            return done(-1, EINVAL);
        }
        Urb u;
        u.data = d;
        u.in = urb->endpoint & 0x80;
        // An IN buffer is held until the reap because its data arrives only then; OUT data is
        // consumed during the submit.
        if (u.in)
            u.buffer = umockdev_ioctl_data_resolve(d, G_STRUCT_OFFSET(usbdevfs_urb, buffer),
                                                   gsize(urb->buffer_length), nullptr);
        if (!u.in) {
            ++outUrbs_;
            // Large OUT URBs are counted in both series: after one of 64 bytes, one of 4096 is OUT
            // 2 but block 1, so unplugAtOut = 2 and unplugAtBlockData = 1 hit the same URB.
            const bool block = urb->buffer_length >= 4096;
            if (block)
                ++blockOuts_;
            if (halted_.count(0x01)) {
                finish(u, -EPIPE, 0);
            } else if ((block && blockOuts_ == faults_.unplugAtBlockData) || outUrbs_ == faults_.unplugAtOut) {
                // Pulled while the data was on the wire: none of it arrives.
                cutOff();
                // cutOff() cannot reach this URB, which is not in c.flying yet, so it is finished
                // by hand.
                finish(u, -ESHUTDOWN, 0);
            } else if (outUrbs_ == faults_.stuckOut) {
                // Left in flight: the host cancels it when its time is up.
            } else if (outUrbs_ == faults_.stallOut) {
                halted_.insert(0x01);
                finish(u, -EPIPE, 0);
            } else {
                UMockdevIoctlData* buf = umockdev_ioctl_data_resolve(
                    d, G_STRUCT_OFFSET(usbdevfs_urb, buffer), gsize(urb->buffer_length), nullptr);
                size_t written = 0;
                bool ok = reader_.write(buf->data, size_t(urb->buffer_length), written);
                umockdev_ioctl_data_unref(buf);
                // A reader that takes nothing more has lost its power.
                finish(u, ok ? 0 : -EPROTO, int(written));
            }
        }
        // Failed URBs are queued too: the submit succeeds and the error shows when the URB is
        // reaped.
        c.flying.push_back(u);
        return done(0, 0);
    }
    case USBDEVFS_REAPURB:
    case USBDEVFS_REAPURBNDELAY: {
        Urb u;
        if (!c.discarded.empty()) {
            u = c.discarded.front();
            c.discarded.pop_front();
            finish(u, -ENOENT, 0);
        } else {
            // Takes the first URB in submit order that can complete, so a finished one may
            // overtake a stuck OUT or an IN with no packet.
            auto it = c.flying.begin();
            for (; it != c.flying.end(); ++it)
                if (it->ready || (it->in && fillIn(c, *it)))
                    break;
            if (it == c.flying.end())
                return done(-1, (unplugged_ || c.gone) ? ENODEV : EAGAIN);
            u = *it;
            c.flying.erase(it);
        }
        UMockdevIoctlData* ptr = umockdev_ioctl_data_resolve(arg, 0, sizeof(gpointer), nullptr);
        // Gives the client the address of its own URB, so this must come before release() drops
        // u.data.
        umockdev_ioctl_data_set_ptr(ptr, 0, u.data);
        umockdev_ioctl_data_unref(ptr);
        release(u);
        return done(0, 0);
    }
    case USBDEVFS_DISCARDURB: {
        // An address in the client's memory, which may be another process; it is only compared,
        // never followed.
        const gulong addr = gulong(reinterpret_cast<uintptr_t>(*reinterpret_cast<void**>(arg->data)));
        for (auto it = c.flying.begin(); it != c.flying.end(); ++it) {
            if (it->data->client_addr != addr)
                continue;
            if (it->ready)
                break;   // already complete: the caller reaps it as it is
            // The URB is only moved here; the next reap returns it with -ENOENT, ahead of the
            // flying ones.
            c.discarded.push_back(*it);
            c.flying.erase(it);
            return done(0, 0);
        }
        return done(-1, EINVAL);
    }
    default:
        return done(-1, ENOTTY);
    }
}

} // namespace pldtest
