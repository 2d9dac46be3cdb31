/*
 * Gives outcomes plain int32_t numbers, with 0 for success so that callers can test a result as a
 * condition. The numbered failures start at 100, above the sound-device codes 1 to 32, so playback
 * can return either kind through one int32_t.
 */
#pragma once
// Result codes of the card reader/writer control (0 = done).
#include <cstdint>

namespace pld {

enum : int32_t {
    kDone = 0,
    // device, card and card store
    kNoResponse = 100,
    kNoCard = 101,
    kOtherCard = 102,
    kBrokenCard = 103,
    kUnknownCard = 104,
    kWriteError = 105,
    kReadError = 106,
    kNoFreeBlock = 107,
    kRepairFailed = 108,
    kEraseError = 109,
    kSumError = 110,
    kUnformatted = 111,
    kNoDriver = 112,
    kNoFreeAfterErase = 113,
    kNoFreeWhileWriting = 114,
    kNoData = 115,
    kBadVersion = 116,
    // USB transfer
    kUsbWriteFailed = 150,
    kUsbReadFailed = 151,
    kUsbRefused = 152,
    kReplyTimeout = 155,
    kDataTimeout = 156,
    kWriteReplyTimeout = 157,
    // arguments
    kNoFileName = 200,
    kBadChannel = 201,
    kBadBlockName = 202,
    // files
    kFileOpen = 300,
    kFileMissing = 301,
    kFileRead = 302,
    kFileWrite = 303,
    kFileExtension = 304,
    kFileCreate = 305,
    kFileFormat = 306,
    kFileClose = 307,
    // messages and blocks
    kNoMessage = 400,
    kNoBlock = 500,
    // card verification
    kFileVersion = 600,
    kCardVersion = 601,
    kSumAA = 602,
    kSumBB = 603,
    kSumCC = 604,
    kSumD0 = 605,
    kSumD1 = 606,
    kSumEE = 607,
    kSumDC = 608,
    kSumDD = 609,
    kMessagesBroken = 610,
    // A base rather than a finished code: playback adds its state to it, giving 700 with no device
    // and 704 with one open.
    kBusyBase = 700,
    // Covers a speed out of range, a feeder thread that could not start and a stalled output.
    kPlaybackError = 750,
    kGeneralError = 1000,
};

} // namespace pld
