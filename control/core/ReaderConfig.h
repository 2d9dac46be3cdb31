#pragma once
// Where the real PLD-740's USB id comes from: PLD740_USB_ID=vvvv:pppp when
// set (tests, one-off runs), else the reader file of the user's
// configuration ($XDG_CONFIG_HOME/MK586ENL/reader.conf), else the same file
// under $XDG_CONFIG_DIRS (a machine-wide choice). Its id is not known in
// advance; `pldtool list-readers` finds candidates, `pldtool set-reader`
// writes the choice.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pld {

struct UsbId {
    uint16_t vendor = 0;
    uint16_t product = 0;
    bool operator==(const UsbId&) const = default;
};

// "vvvv:pppp" in lower-case hex.
std::string formatUsbId(UsbId id);
// Exactly "vvvv:pppp" in hex, either case; nothing else.
std::optional<UsbId> parseUsbIdText(const std::string& text);

// What a reader file or the whole configuration gives: the id, when one is
// there, and each thing on the way that could not be used (a file that
// cannot be read, a usb-id line that is not an id), named with its file and
// line. Nothing that is wrong is taken as "no reader" without a word.
struct ReaderConfig {
    std::optional<UsbId> id;
    std::vector<std::string> problems;
};

// A reader file is at most this large.
constexpr size_t kReaderFileLimit = 64 * 1024;

// The user's reader file (empty when neither XDG_CONFIG_HOME nor HOME says where).
std::string readerConfigPath();
// One reader file: the first valid "usb-id=" line (a malformed one before it
// hides nothing); a leading UTF-8 byte order mark is skipped, and every other
// line that is not blank or a '#' comment is named as a problem. Only a regular file of at most kReaderFileLimit bytes is
// read, and nothing waits: a FIFO or a device is refused, not opened for
// reading. A missing file is no problem.
ReaderConfig readReaderConfig(const std::string& path);
// The configuration in force: the environment, else the user's file, else
// the machine-wide files, with the problems met on the way.
ReaderConfig readerConfig();
// Its id alone.
std::optional<UsbId> readerUsbId();
// Writes the user's reader file (a temp file synced and renamed over it).
bool saveReaderUsbId(UsbId id, std::string& error);

// The udev rule that gives the logged-in user access to the reader.
std::string udevRule(UsbId id);

} // namespace pld
