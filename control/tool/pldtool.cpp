// pldtool: card images for the emulated PLD-740 and card operations on any
// reader (the emulated one by -i FILE or PLD740_CARD_IMAGE, else libusb).
#include "core/CardImage.h"
#include "core/EmulatedPld740.h"
#include "core/FileIo.h"
#include "core/PldCore.h"
#include "core/ReaderConfig.h"
#include "core/ReaderList.h"
#include "core/UsbTransport.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <memory>
#include <string>
#include <vector>

using namespace pld;

// Turns one command line into one operation on a card or on the reader's set-up, and the result
// into an exit status: 0 for success, 1 when the operation failed, 2 for bad arguments. main takes
// off a leading -i IMAGE and answers the commands that need no card connection itself. For the
// others it picks a transport, builds a PldCore on it and hands over to runCommand. Card
// operations come back as numeric codes, which fail() prints and reduces to 0 or 1. Option values
// are checked before a card or file is written.
#define DEFAULT_RULE_FILE "/etc/udev/rules.d/70-pld740.rules"

namespace {

// The tool by its full path: sudo's own PATH leaves out an install in the
// user's home folder.
std::string ownPath()
{
    // readlink adds no terminating zero, so the string is built from the returned length. If the
    // link cannot be read, the bare name is used and the lookup is left to PATH.
    char buf[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    return n > 0 ? std::string(buf, size_t(n)) : std::string("pldtool");
}

void usage()
{
    // Goes to stderr, which keeps it out of a redirected stdout, such as a rule printed by
    // udev-rule.
    std::fputs(
        "usage: pldtool [-i IMAGE] COMMAND [ARGS]\n"
        "  create IMAGE [--chips C1[:C2]] [--bad B,B,...] [--firmware HHHH]\n"
        "                       a blank card image (chip codes in hex, default 75:ff,\n"
        "                       2048 blocks of 16 KiB)\n"
        "  identify             reader, card and geometry\n"
        "  dump                 header, channels, block map and areas\n"
        "  format               format the card for the unit\n"
        "  verify               deep verification: 0 sound; 601 CPU_VER, 116 PC_VER,\n"
        "                       602 header SUM, 604-607 SUM of CC/D0/D1/EE, 608-609 SUM\n"
        "                       of DC/DD, 610 interrupted write or erasure; 102 another\n"
        "                       kind of card, 103 broken card (map), 104 unknown card or\n"
        "                       block size, 111 unformatted; 100-157 reader and USB\n"
        "  repair CODE [--force] repair what a verification code names (604-609 clear\n"
        "                       areas: --force when the card verifies 0)\n"
        "  write-msg CH FILE    .wav/.dat to channels 1-95, .bin/.dat/.hex to 96\n"
        "  read-msg CH FILE     channel to .wav/.dat (.bin for 96)\n"
        "  erase-msg CH         erase a channel\n"
        "  backup FILE          card data file from the card\n"
        "  restore FILE [--flags F0,F1,...,F11] [--vercheck]\n"
        "                       card data file to the card (flags default all 1)\n"
        "  stats FILE [TIME]    call statistics as CSV\n"
        "  remain               free recording time\n"
        "The real reader:\n"
        "  list-readers         USB devices that look like a PLD-740 (a vendor-specific\n"
        "                       interface with one bulk OUT and one bulk IN endpoint)\n"
        "  set-reader VVVV:PPPP keep that USB id in the user's reader file\n"
        "  udev-rule [VVVV:PPPP] [--install [FILE]]\n"
        "                       the udev rule that lets the logged-in user open the\n"
        "                       reader (id default: the configured one); --install\n"
        "                       writes it (default " DEFAULT_RULE_FILE ", as root:\n"
        "                       sudo \"$(command -v pldtool)\" udev-rule VVVV:PPPP --install)\n"
        "Without -i the reader comes from PLD740_CARD_IMAGE, else PLD740_USB_ID, else\n"
        "the reader file ($XDG_CONFIG_HOME/MK586ENL/reader.conf).\n",
        stderr);
}

// Whole-string numbers only: no sign, no trailing text, within range.
bool parseUnsigned(const std::string& s, int base, unsigned long max, unsigned long& out)
{
    // strtoul would skip blanks and accept a minus sign, turning -1 into a huge value; looking at
    // the first character shuts both out. A letter passes here even in base 10, but strtoul then
    // stops on it and the *end test refuses it. In base 16 a 0x prefix still gets through.
    if (s.empty() || !std::isxdigit(uint8_t(s[0])))
        return false;
    // strtoul reports overflow through errno and does not clear it on success, so it has to be
    // zero beforehand.
    errno = 0;
    char* end = nullptr;
    unsigned long v = std::strtoul(s.c_str(), &end, base);
    if (errno || *end || v > max)
        return false;
    // Written on success only, so a caller's default survives a refused text.
    out = v;
    return true;
}

// Goes through a wider variable so that the range is checked before the value is narrowed: 1FF is
// refused, not cut to FF.
bool parseHexByte(const std::string& s, uint8_t& out)
{
    unsigned long v = 0;
    if (!parseUnsigned(s, 16, 0xFF, v))
        return false;
    out = uint8_t(v);
    return true;
}

// Reports the outcome of a core call, good or bad: code 0 goes to stdout and gives exit status 0,
// another code goes to stderr and gives 1. The code itself is only printed, because an exit status
// keeps just its low 8 bits: 601 would arrive as 89.
int fail(int32_t code, const char* what)
{
    std::fprintf(code == 0 ? stdout : stderr, "%s: [%d] %s\n", what, int(code), pldErrorMessage(code).c_str());
    return code == 0 ? 0 : 1;
}

// The signed counterpart of parseUnsigned: a sign and leading blanks are accepted. The range test
// matters where long is wider than int. An empty text needs its own test, because strtol then
// leaves end at the terminating zero, just as after a full parse.
bool parseInteger(const std::string& text, int& value)
{
    errno = 0;
    char* end = nullptr;
    long v = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end || errno || v < INT32_MIN || v > INT32_MAX)
        return false;
    value = int(v);
    return true;
}

// Gives one item more than there are commas, empty ones included: "3,,7" becomes 3, an empty item
// and 7, and an empty text becomes one empty item. A missing value is thus noticed later, since
// the number parsers refuse an empty text.
std::vector<std::string> commaList(const std::string& text)
{
    std::vector<std::string> items;
    size_t pos = 0;
    for (;;) {
        size_t comma = text.find(',', pos);
        // For the last item comma is npos; npos - pos still reaches far beyond the text, and
        // substr cuts it at the end.
        items.push_back(text.substr(pos, comma - pos));
        if (comma == std::string::npos)
            return items;
        pos = comma + 1;
    }
}

// The blank kind is answered before the table is searched; a kind that is not in the table counts
// as unidentified. The text belongs to the program or the table, so the caller must not free it.
const char* cardKindName(int kind)
{
    if (kind == kKindBlank)
        return "unformatted";
    for (const auto& k : kKnownCards)
        if (k.kind == kind)
            return k.id;
    return "unidentified";
}

// Local time to the minute. A four-digit year gives 16 characters, well within the buffer. stats
// uses it when no TIME is given.
std::string nowText()
{
    std::time_t t = std::time(nullptr);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y/%m/%d %H:%M", std::localtime(&t));
    return buf;
}

int cmdCreate(const std::vector<std::string>& args)
{
    if (args.empty()) {
        usage();
        return 2;
    }
    // These defaults stand unless an option replaces them.
    uint8_t c1 = 0x75, c2 = 0xFF;
    uint16_t fw = 0x0100;
    std::vector<uint32_t> bad;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        // The word after the option, or empty when the option comes last. The branches that use it
        // step i over it. An empty value is refused by --chips and --firmware but means no bad
        // blocks for --bad.
        std::string v = i + 1 < args.size() ? args[i + 1] : "";
        if (a == "--chips") {
            // Without a colon, substr takes the whole text as the first code and c2 keeps its
            // value. For 75:73 the colon is at 2, which gives 0x75 and 0x73.
            auto colon = v.find(':');
            if (!parseHexByte(v.substr(0, colon), c1)
                || (colon != std::string::npos && !parseHexByte(v.substr(colon + 1), c2))) {
                std::fprintf(stderr, "bad chip codes: %s\n", v.c_str());
                return 2;
            }
            ++i;
        } else if (a == "--bad") {
            for (const std::string& b : v.empty() ? std::vector<std::string>{} : commaList(v)) {
                unsigned long block = 0;
                // The bound comes from the largest block count, not from the chips chosen, as
                // --chips may still follow on the command line.
                if (!parseUnsigned(b, 10, kMaxBlocks - 1, block)) {
                    std::fprintf(stderr, "bad block numbers: %s\n", v.c_str());
                    return 2;
                }
                bad.push_back(uint32_t(block));
            }
            ++i;
        } else if (a == "--firmware") {
            unsigned long value = 0;
            if (!parseUnsigned(v, 16, 0xFFFF, value)) {
                std::fprintf(stderr, "bad firmware version: %s\n", v.c_str());
                return 2;
            }
            fw = uint16_t(value);
            ++i;
        } else {
            usage();
            return 2;
        }
    }
    std::string error;
    // Reached with all options parsed, so a mistyped one leaves no image behind.
    if (!CardImage::create(args[0], c1, c2, bad, fw, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    Geometry g = decodeIdentify(c1, c2);
    std::printf("%s: %u blocks of %u bytes, %zu factory-bad\n", args[0].c_str(), g.totalBlocks(),
                g.bytesPerBlock(), bad.size());
    return 0;
}

int cmdIdentify(PldCore& core)
{
    // The results stay in core.state() after the disconnect and are printed from there.
    int32_t r = core.pldIdentify();
    core.pldDisconnect();
    if (r)
        return fail(r, "identify");
    const Geometry& g = core.state().geometry;
    // The version is shown by its hexadecimal digits: 0x0123 prints as 1.23 and 0x0100 as 1.00.
    std::printf("firmware %x.%x%x\nsize class %u\npages per block %u\nbytes per block %u\n"
                "blocks %u + %u = %u\n",
                core.state().firmwareVersion >> 8, (core.state().firmwareVersion >> 4) & 0xF,
                core.state().firmwareVersion & 0xF, g.sizeClass, g.pagesPerBlock, g.bytesPerBlock(),
                g.chip1Blocks, g.chip2Blocks, g.totalBlocks());
    std::vector<uint8_t> h(kHeaderSize);
    // Read after the geometry has been printed, so a card with an unreadable header still shows
    // its geometry. The card kind is printed before r is looked at, for the same reason.
    r = core.pldReadHeader(h.data());
    core.pldDisconnect();
    std::printf("card %s\n", cardKindName(core.state().cardKind));
    return r ? fail(r, "header") : 0;
}

int cmdDump(PldCore& core)
{
    // Lives until the function returns, so it spans all the card reads below.
    CardSession session(core, CardSession::Untracked);
    std::vector<uint8_t> h(kHeaderSize);
    // The header fields, block map and channel list below are printed from this copy; the journal
    // marker and the areas are read from the card.
    if (int32_t r = core.openUnitCard(h.data()))
        return fail(r, "header");
    uint32_t n = hdrBlocks(h.data());
    std::printf("id %.8s\nblocks %u + %u\nfree %u\nbad %u\nCPU_VER %02x %02x %02x\n"
                "PC_VER %02x %02x %02x\nSUM %04x\n",
                reinterpret_cast<const char*>(h.data()), hdrChip1(h.data()), hdrChip2(h.data()),
                hdrFree(h.data()), hdrBad(h.data()), h[kOffCpuVer], h[kOffCpuVer + 1],
                h[kOffCpuVer + 2], h[kOffPcVer], h[kOffPcVer + 1], h[kOffPcVer + 2],
                readU16le(&h[kOffHeaderSum]));
    // Counts blocks by owner byte. A new entry starts at 0, and the ordered map prints the owners
    // by rising value.
    std::map<uint8_t, uint32_t> owners;
    for (uint32_t b = 0; b < n; ++b)
        ++owners[hdrMap(h.data())[b]];
    std::printf("block map:");
    for (auto [owner, count] : owners)
        std::printf(" %02X×%u", owner, count);
    std::printf("\nchannels (blocks, ms):\n");
    // Channels count from 1. One is listed when either its block count or its length is non-zero,
    // so a header where the two disagree shows up. The stored length is in units of 2 ms: 1500
    // prints as 3000.
    for (int ch = 1; ch <= kChannels; ++ch)
        if (hdrChannelBlocks(h.data(), ch) || hdrChannelLength(h.data(), ch))
            std::printf("  %2d: %u, %u\n", ch, hdrChannelBlocks(h.data(), ch),
                        hdrChannelLength(h.data(), ch) * 2);
    uint16_t j = PldCore::pldFindJournalBlock(h.data(), n);
    // 0xFFFF stands for no block found and is tested first, so it is not used as a block number. A
    // marker that cannot be read is reported as missing too.
    uint8_t marker = 0xFF;
    if (j != 0xFFFF && core.pldReadBlockOwner(marker, j) == 0)
        std::printf("journal block %u marker %02X\n", j, marker);
    else
        std::printf("journal missing\n");
    static const struct {
        uint8_t owner;
        const char* name;
    } areas[] = {{kOwnerCC, "CC"}, {kOwnerD0, "D0"}, {kOwnerD1, "D1"},
                 {kOwnerEE, "EE"}, {kOwnerDC, "DC"}, {kOwnerDD, "DD"}};
    // One buffer serves all the areas in turn, so no size from areaPlace may exceed kSizeEE.
    std::vector<uint8_t> buf(kSizeEE);
    for (const auto& a : areas) {
        uint8_t mapOwner;
        uint32_t off, size;
        areaPlace(a.owner, mapOwner, off, size);
        int32_t ar = core.pldReadSystemBlock(a.owner, buf.data(), size, h.data());
        // Looks at the first size bytes only, because the rest may still hold data of a larger
        // area read earlier. Blank means that each of them is FF.
        bool blank = ar == 0 && std::all_of(buf.begin(), buf.begin() + size, [](uint8_t x) { return x == 0xFF; });
        std::printf("area %s: %s\n", a.name,
                    ar == 0 ? (blank ? "blank" : "ok") : ar == kSumError ? "SUM error" : ar == kBrokenCard ? "missing" : "read error");
    }
    // Damaged areas are part of the report, not a failure: once the header has been read, the
    // command returns 0.
    return 0;
}

// What is wrong in the reader's configuration, whichever command looks at it:
// a reader file that cannot be read or a bad id would otherwise read as "no
// reader".
ReaderConfig readerConfigSaid()
{
    ReaderConfig config = readerConfig();
    // Problems are printed but stop nothing; the caller still gets the configuration, whose id may
    // be absent.
    for (const std::string& problem : config.problems)
        std::fprintf(stderr, "reader: %s\n", problem.c_str());
    return config;
}

// Returns the status for bad arguments, so that a caller can report and leave in one statement.
int notAnId(const std::string& text)
{
    std::fprintf(stderr, "not a USB id (VVVV:PPPP in hex): %s\n", text.c_str());
    return 2;
}

int cmdListReaders()
{
    // Read before the USB listing, so configuration problems are shown even when the listing
    // fails.
    const std::optional<UsbId> chosen = readerConfigSaid().id;
    std::vector<ReaderCandidate> found;
    std::string error;
    if (!listReaderCandidates(found, error)) {
        std::fprintf(stderr, "USB: %s\n", error.c_str());
        return 1;
    }
    // An empty list is no error: the configured id is still shown and the command returns 0.
    if (found.empty())
        std::puts("no USB device looks like a PLD-740 (is it plugged in?)");
    for (const ReaderCandidate& c : found) {
        // Maker and product may each be empty; the space goes in only when both are there.
        std::string name = c.maker;
        if (!c.product.empty())
            name += (name.empty() ? "" : " ") + c.product;
        // The comparison is by id alone, so two devices with the same id are both marked as
        // configured.
        std::printf("%s  bus %03d device %03d  interface %d  %s%s%s\n", formatUsbId(c.id).c_str(), c.bus,
                    c.address, c.interfaceNumber, name.empty() ? "" : name.c_str(),
                    c.openError == 0          ? ""
                    : c.permissionDenied ? "  [no permission: install the udev rule]"
                                         : "  [cannot be opened]",
                    chosen && *chosen == c.id ? "  (configured)" : "");
    }
    if (chosen)
        std::printf("configured: %s\n", formatUsbId(*chosen).c_str());
    else
        std::puts("configured: none (pldtool set-reader VVVV:PPPP)");
    return 0;
}

int cmdSetReader(const std::string& text)
{
    const std::optional<UsbId> id = parseUsbIdText(text);
    if (!id)
        return notAnId(text);
    std::string error;
    if (!saveReaderUsbId(*id, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    std::printf("reader %s written to %s\n", formatUsbId(*id).c_str(), readerConfigPath().c_str());
    // The file has been saved, but a non-empty variable still wins over it, so the user is told
    // why the new id has no effect.
    if (const char* env = std::getenv("PLD740_USB_ID"); env && *env)
        std::printf("note: PLD740_USB_ID=%s is set and takes precedence\n", env);
    // Reads the configuration back after the save for its messages alone; the result is dropped.
    readerConfigSaid();
    return 0;
}

// Runs a program with fixed arguments (no shell); its exit status, or -1.
int run(std::vector<std::string> argv)
{
    // posix_spawnp wants pointers to writable strings with a null at the end. They point into
    // argv, this function's own copy, which must not change once they are taken. argv has to hold
    // at least the program name.
    std::vector<char*> args;
    for (std::string& a : argv)
        args.push_back(a.data());
    args.push_back(nullptr);
    pid_t pid = 0;
    if (::posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0)
        return -1;
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid)
        return -1;
    // Only a normal exit carries a status; a program ended by a signal counts as -1, like one that
    // could not be started.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Why the rule could not be written, and what to do about it.
std::string whyNotWritten(const std::string& file, int error, UsbId id)
{
    // The folder part of the path: x.rules gives ".", /x.rules gives "/" and /etc/x.rules gives
    // "/etc". Cutting at slash 0 would leave an empty path, hence its own case.
    const size_t slash = file.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : file.substr(0, slash);
    struct stat st {};
    // The folder is checked first, as a missing one explains more than the error of the write.
    // stat can overwrite errno, which is why that error comes in as a parameter.
    if (::stat(folder.c_str(), &st) != 0) {
        const std::string missing = "the folder " + folder + " does not exist (" + std::strerror(errno) + ")";
        if (file == DEFAULT_RULE_FILE)
            return missing + ": udev is not installed on this machine (install the udev package, then run this "
                             "again), or it keeps its rules elsewhere (give that file: --install FILE)";
        return missing + ": create it, or give another file after --install";
    }
    if (!S_ISDIR(st.st_mode))
        return folder + " is not a folder: give another file after --install";
    std::string why = std::strerror(error);
    // sudo is suggested only for a permission error met by a user other than root; for root it
    // would change nothing.
    if ((error == EACCES || error == EPERM) && ::geteuid() != 0)
        why += " (run as root: sudo " + ownPath() + " udev-rule " + formatUsbId(id) + " --install)";
    return why;
}

int cmdUdevRule(const std::vector<std::string>& args)
{
    std::optional<UsbId> id;
    bool install = false;
    std::string file = DEFAULT_RULE_FILE;
    // The word after --install is taken as the file whatever it looks like, so an id goes before
    // --install or after the file. A second id, an empty word or an unknown option ends in the
    // usage text.
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--install") {
            install = true;
            if (i + 1 < args.size())
                file = args[++i];
        } else if (id || args[i].empty() || args[i][0] == '-') {
            usage();
            return 2;
        } else if (!(id = parseUsbIdText(args[i]))) {
            return notAnId(args[i]);
        }
    }
    // The configuration is consulted only when no id was given, so its problems stay unmentioned
    // otherwise.
    if (!id)
        id = readerConfigSaid().id;
    if (!id) {
        std::fputs("no reader configured: give VVVV:PPPP or run pldtool set-reader first\n", stderr);
        return 2;
    }
    const std::string rule = udevRule(*id);
    // Without --install the rule alone goes to stdout and can be redirected; configuration
    // problems go to stderr.
    if (!install) {
        std::fputs(rule.c_str(), stdout);
        return 0;
    }
    if (int32_t r = writeFileReplacing(file, std::vector<uint8_t>(rule.begin(), rule.end()))) {
        // Saved at once, because the calls that build and print the message may change errno.
        const int error = errno;
        std::fprintf(stderr, "cannot write %s [%d]: %s\n", file.c_str(), int(r),
                     whyNotWritten(file, error, *id).c_str());
        return 1;
    }
    std::printf("udev rule for %s written to %s\n", formatUsbId(*id).c_str(), file.c_str());
    // udev reads its rules folders only: a rule written elsewhere is for the
    // user to place.
    if (file.rfind("/etc/udev/rules.d/", 0) == 0) {
        // The reload has to come first: trigger replays the add event, which must meet the new
        // rule, and && skips it when the reload failed. A reader already plugged in is thus
        // handled without unplugging. The match uses the vendor half of the id, 1234 from
        // 1234:5678.
        const bool reloaded = run({"udevadm", "control", "--reload"}) == 0
                              && run({"udevadm", "trigger", "--action=add", "--subsystem-match=usb",
                                      "--attr-match=idVendor=" + formatUsbId(*id).substr(0, 4)})
                                     == 0;
        // Either way the command returns 0, since the rule itself has been written.
        if (!reloaded)
            std::puts("udevadm could not reload the rules: unplug the reader and plug it in again");
        else
            std::puts("rules reloaded: the reader opens for the logged-in user");
    }
    return 0;
}

} // namespace

namespace {
// Declared here because main comes before the definition. It returns the exit status of the
// commands that work through a PldCore.
int runCommand(PldCore& core, const std::string& cmd, std::vector<std::string> args);
}

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string image;
    // -i counts only as the first word and with a value after it. Both words are removed, so the
    // command is args[0] from here on.
    if (args.size() >= 2 && args[0] == "-i") {
        image = args[1];
        args.erase(args.begin(), args.begin() + 2);
    }
    if (args.empty()) {
        usage();
        return 2;
    }
    std::string cmd = args[0];
    args.erase(args.begin());
    // The commands from here to udev-rule are answered before a transport is made, so they need
    // neither reader nor image. With a wrong argument count, list-readers and set-reader fall
    // through to runCommand, which prints the usage.
    if (cmd == "create")
        return cmdCreate(args);
    if (cmd == "list-readers" && args.empty())
        return cmdListReaders();
    if (cmd == "set-reader" && args.size() == 1)
        return cmdSetReader(args[0]);
    if (cmd == "udev-rule")
        return cmdUdevRule(args);

    // An image given by -i goes straight to the emulated reader, ahead of what the environment
    // says.
    std::unique_ptr<Transport> transport =
        image.empty() ? makeTransportFromEnvironment() : std::make_unique<EmulatedPld740>(image);
    // Asks for the type and not for image, because the environment can name a card image too. The
    // reader configuration concerns only a real reader.
    if (!dynamic_cast<EmulatedPld740*>(transport.get()))
        readerConfigSaid();
    // Locals are destroyed in reverse order, so core goes before the state and the transport it
    // was built on. Keep the three in this order.
    ModuleState state;
    PldCore core(*transport, state);
    // The status is held back while the notes below are printed; they explain a failure but do not
    // change it.
    int rc = runCommand(core, cmd, args);
    // A damaged image reads as an empty reader: say why, whatever the command.
    if (auto* emu = dynamic_cast<EmulatedPld740*>(transport.get()); emu && !emu->imageError().empty())
        std::fprintf(stderr, "card image: %s\n", emu->imageError().c_str());
    if (auto* emu = dynamic_cast<EmulatedPld740*>(transport.get()); emu && !emu->problem().empty())
        std::fprintf(stderr, "card image: %s\n", emu->problem().c_str());
    if (auto* usb = dynamic_cast<UsbTransport*>(transport.get()); usb && !usb->problem().empty())
        std::fprintf(stderr, "USB reader: %s\n", usb->problem().c_str());
    return rc;
}

namespace {
int runCommand(PldCore& core, const std::string& cmd, std::vector<std::string> args)
{
    // Commands are tried in turn. From repair on, a wrong argument count or an unreadable number
    // makes the test fail, and the call ends at the usage text at the bottom. The count is tested
    // before args[0] is used, so no missing argument is indexed.
    if (cmd == "identify")
        return cmdIdentify(core);
    if (cmd == "dump")
        return cmdDump(core);
    if (cmd == "format")
        return fail(core.pldFormat(), "format");
    if (cmd == "verify")
        return fail(core.pldGetCardError(), "verify");
    if (cmd == "remain") {
        // The remaining time reads 0 on any failure: the verification says which.
        if (int32_t r = core.pldGetCardError())
            return fail(r, "remain");
        std::printf("%d ms\n", int(core.pldGetCardInfo(5)));
        return 0;
    }
    // Holds the verification code for repair and the channel for the message commands. Apart from
    // the int range it is not checked here; the core gets it as typed.
    int ch = 0;
    if (cmd == "repair" && (args.size() == 1 || (args.size() == 2 && args[1] == "--force"))
        && parseInteger(args[0], ch)) {
        // Clearing areas throws settings away: not on a sound card unless asked.
        if (ch >= kSumCC && ch <= kSumDD && args.size() == 1 && core.pldGetCardError() == kDone) {
            // repair 604 stops here on a card that verifies 0, while repair 604 --force skips the
            // verification and goes on. If the verification finds any fault, the repair runs as
            // asked.
            std::fputs("repair: the card verifies 0; --force clears the areas anyway\n", stderr);
            return 2;
        }
        return fail(core.pldRepair(ch), "repair");
    }
    if (cmd == "write-msg" && args.size() == 2 && parseInteger(args[0], ch))
        return fail(core.pldWriteMessage(ch, args[1]), "write-msg");
    if (cmd == "read-msg" && args.size() == 2 && parseInteger(args[0], ch))
        return fail(core.pldReadMessage(ch, args[1]), "read-msg");
    if (cmd == "erase-msg" && args.size() == 1 && parseInteger(args[0], ch))
        return fail(core.pldEraseMessage(ch), "erase-msg");
    if (cmd == "backup" && args.size() == 1)
        return fail(core.pldReadCardData(args[0]), "backup");
    // TIME is passed on as typed; without it the present minute is used.
    if (cmd == "stats" && (args.size() == 1 || args.size() == 2))
        return fail(core.pldSaveTotalData(args[0], args.size() == 2 ? args[1] : nowText()), "stats");
    if (cmd == "restore" && !args.empty()) {
        // Starts with each flag at 1. --flags has to replace the whole set; a shorter list is
        // refused, not filled up.
        CardBlockFlags flags;
        flags.fill(1);
        bool vercheck = false;
        for (size_t i = 1; i < args.size(); ++i) {
            if (args[i] == "--vercheck") {
                vercheck = true;
            } else if (args[i] == "--flags" && i + 1 < args.size()) {
                // Stepping i here keeps the loop from taking the value for an option. "1,1,0"
                // gives three items and is refused; a trailing comma adds an empty item, which
                // fails on the count or in the parser.
                std::vector<std::string> values = commaList(args[++i]);
                if (values.size() != size_t(kCardBlockFlagCount)) {
                    std::fputs("--flags takes twelve values\n", stderr);
                    return 2;
                }
                for (int k = 0; k < kCardBlockFlagCount; ++k) {
                    int value = 0;
                    // Checked before the cast to 16 bits, which would otherwise turn 65536 into 0.
                    if (!parseInteger(values[size_t(k)], value) || value < INT16_MIN || value > INT16_MAX) {
                        std::fprintf(stderr, "bad flag value: %s\n", values[size_t(k)].c_str());
                        return 2;
                    }
                    flags[k] = int16_t(value);
                }
            } else {
                usage();
                return 2;
            }
        }
        // Reached only when all the options were understood, so a mistyped one leaves the card
        // unwritten.
        return fail(core.pldWriteCardData(args[0], flags, vercheck), "restore");
    }
    usage();
    return 2;
}
} // namespace
