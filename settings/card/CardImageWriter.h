#pragma once
// The card image writer: the open settings set (gdbData and the settings
// globals loaded from it) to a card data file.
#include "card/CardFormat.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <stdexcept>

namespace mk::card {

// Data of the settings set that the card cannot carry; the text says which.
struct CardDataError : std::runtime_error {
    explicit CardDataError(const QString& t) : std::runtime_error(t.toStdString()), text(t) {}
    QString text;
};

// The whole card data file in memory. Every check runs before anything is
// written anywhere: bad data throws CardDataError, database failures throw
// sql::Error.
QByteArray makeCardImage(bool fLine, bool fRegist, bool fSchedule, bool fOperation, const CardHooks& hooks = {});

} // namespace mk::card

// Builds the card data file at sPath. fLine: line settings; fRegist: the
// registered data; fSchedule: the schedule (when it is in use); fOperation:
// the installation test. Returns kCardDone; kCardDataInvalid (sError, when
// given, names the data) or kCardFileWrite leave any file at sPath as it
// was. Database failures reach the caller as sql::Error.
std::int32_t pfnlMakeCardData(const QString& sPath, bool fLine, bool fRegist, bool fSchedule, bool fOperation,
                              const mk::card::CardHooks& hooks = {}, QString* sError = nullptr);
