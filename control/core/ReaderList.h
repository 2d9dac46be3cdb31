#pragma once
// USB devices that look like a PLD-740: an interface of the vendor-specific
// class with one bulk OUT and one bulk IN endpoint, the two pipes the
// reader's commands and replies travel on. Its USB id is not known in
// advance, so the user picks one of these (pldtool list-readers).
#include "core/ReaderConfig.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace pld {

struct EndpointInfo {
    uint8_t address = 0;      // bit 7 set: IN
    uint8_t attributes = 0;   // low two bits: transfer type (2 = bulk)
};

// Whether one interface (its first alternate setting) has the reader's shape.
bool looksLikeReader(uint8_t interfaceClass, std::span<const EndpointInfo> endpoints);

struct ReaderCandidate {
    UsbId id;
    int bus = 0;
    int address = 0;
    int interfaceNumber = 0;
    std::string maker;      // the device's strings, where it could be opened
    std::string product;
    // 0: opens; otherwise the libusb error of the open.
    int openError = 0;
    // The open failed for want of permission: the device node is not the
    // user's (no udev rule for it).
    bool permissionDenied = false;
};

// Every present device with an interface of the reader's shape. false with
// error when USB cannot be enumerated at all.
bool listReaderCandidates(std::vector<ReaderCandidate>& out, std::string& error);

} // namespace pld
