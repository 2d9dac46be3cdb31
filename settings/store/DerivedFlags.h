#pragma once
// Recomputes of the derived columns of the working database (gdbData). Each
// routine is one transaction of set-based statements (or joins the caller's
// transaction). None marks the data changed except gsbSetSyukujituUse, which
// stores a user choice. They read the settings globals as they stand.

void gsbSetSettingStatus();     // tblSetting status rows 211-226
void gsbSetMessageUse();        // tblMessage fldUse (categories 3-8), fldUseTimer, fldNecessary
void gsbSetGroupUse();          // tblGroup fldUse
void gsbSetGroupStatus();       // tblGroup registration, kind flags, choices, errors
void gsbSetPatternUse();        // tblDayPattern fldUse
void gsbSetPatternStatus();     // tree step code, fldStep, tblBase, holidays, fldError
void gsbSetSyukujituPattern();  // holiday rows from the holding row
void gsbSetTelUse();            // tblTelephone fldUse

// Stores the holiday choices: fUse (use the holiday pattern on holidays) and
// iPattern (8 or 255: the substitute-holiday choice; anything else leaves it).
// Sets gfDataChange when a row changed.
void gsbSetSyukujituUse(bool fUse, int iPattern);

// The orders in which the screens run the recomputes. Each runs as one
// transaction.
namespace mk::recompute {
void beforeCardWrite();        // data check before writing a card
void afterCardSettingsRead();  // card reader, after storing the settings
void afterCardRead();          // card reader, after storing everything
void groupEditorLoad();
void groupEditorUnload();
void groupEditorChange();
void telEditorLoad();
void telEditorDelete();
void patternEditorLoad();
void patternEditorStore();
void patternEditorShow();      // on changing the pattern shown
void weeklyLoad();
void weeklyAfterCopy();
void calendarLoad();           // also after a change of days
void calendarReturn();         // on return from a child screen
void messageListLoad();        // also the card screen's load
void flowChartRedraw();
} // namespace mk::recompute
