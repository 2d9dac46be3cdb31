#pragma once
// The card image reader: a card data file back into the working database
// (gdbData). The file is untrusted: its size, identifier and version are
// checked before anything changes, and every code taken from it is checked
// before it becomes a row; what is not valid is skipped.
#include "card/CardFormat.h"

#include <QString>

#include <cstdint>

// Reads the card data file at sPath. fLine: the line settings; fRegist: the
// registered data (settings, destinations, groups, tree, message use; the
// message texts and file assignments are emptied); fSchedule: day patterns,
// calendar and holidays; fOperation: the installation test. Parts the card
// does not hold are left as they are.
//
// Returns kCardDone; kCardFileOpen, kCardFileShort, kCardFileId or
// kCardVersion for a file it refuses, and kCardDataInvalid (sError says why)
// when the settings catalogue places a setting outside its range. The whole
// read is one transaction: a refused file or a failure changes nothing.
// Database failures reach the caller as sql::Error.
std::int32_t pfnlLoadCardData(const QString& sPath, bool fLine, bool fRegist, bool fSchedule, bool fOperation,
                              const mk::card::CardHooks& hooks = {}, QString* sError = nullptr);

namespace mk::card {
// The most steps pfnlLoadCardData reports through hooks.addStep.
int cardLoadStepCount(bool fSchedule);
} // namespace mk::card
