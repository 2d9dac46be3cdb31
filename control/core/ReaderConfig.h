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

// The user's reader file (empty when neither XDG_CONFIG_HOME nor HOME says where).
std::string readerConfigPath();
// The id from one reader file: its "usb-id=" line. Missing file, no such
// line or a malformed value: nothing.
std::optional<UsbId> readReaderConfig(const std::string& path);
// The id in force (environment, user's file, machine-wide files).
std::optional<UsbId> readerUsbId();
// Writes the user's reader file (a temp file synced and renamed over it).
bool saveReaderUsbId(UsbId id, std::string& error);

// The udev rule that gives the logged-in user access to the reader.
std::string udevRule(UsbId id);

} // namespace pld
