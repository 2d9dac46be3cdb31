#pragma once
// The numbered message catalogue of the settings program. Every question,
// refusal and notice is named by its number; screens compare the result with
// vbOK (1), vbCancel (2), vbYes (6) and vbNo (7).
#include "store/ErrorReport.h"
#include "store/Numbers.h"
#include "store/UiPort.h"

#include <QString>

namespace mk {

// The box of catalogue message iMsgNo as it would be shown (text with "\n"
// line breaks, buttons, icon, default and escape buttons, caption). False for
// a number the catalogue does not have.
bool catalogueBox(int iMsgNo, const QString& sParam, const Failure& failure, MsgBoxRequest& box);

} // namespace mk

// Shows catalogue message iMsgNo (sParam is embedded by the messages that
// take a text; failure is the run-time failure that message 1000 details)
// and returns the button pressed. An unknown number is a fatal internal
// error; should the end return (tests), the result is 0.
int gfniMsgBox(int iMsgNo, const QString& sParam = {}, const mk::Failure& failure = {});
