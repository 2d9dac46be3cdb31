/*
 * Names the integers passed to the message catalogue, the help, the printing and the settings
 * code. Each namespace is a number space of its own, and a name can occur in more than one:
 * helptopic::LineSettings is 22, printmode::LineSettings is 3. All are plain int or long, so the
 * compiler accepts a constant from the wrong space without a word. lookUp in MsgBox.cpp switches
 * on bare literals, so a msgno value changed here must be changed there too.
 */
#pragma once
// The program's fixed numbers by name: catalogue messages, help topics,
// print modes and the settings the code itself interprets. The numbers are
// those the unit's data, the help pages and the message catalogue use; only
// the names are ours.

// Catalogue messages of gfniMsgBox.
namespace mk::msgno {
// Questions.
inline constexpr int ConfirmDelete = 2;
inline constexpr int ConfirmOverwrite = 3;
inline constexpr int OverwriteSameDate = 4;
inline constexpr int DeleteAllSpecificDays = 5;
inline constexpr int ResetToFactory = 6;
inline constexpr int PrintWithoutEntries = 7;
inline constexpr int StopHolidayUse = 8;
inline constexpr int ReplaceHolidaysByDefaults = 9;
inline constexpr int SaveHolidayDefaults = 10;
// Needs sParam, as do 13, 14, 15, 19, 20, 109 and 126: the text is built into the sentence, which
// has a gap without it.
inline constexpr int DeleteRegisteredContents = 11;
inline constexpr int DeleteWithReferences = 12;
inline constexpr int SaveAsDefaults = 13;
inline constexpr int ReplaceByDefaults = 14;
inline constexpr int ResetToSamples = 15;
inline constexpr int DeleteAllMessageTexts = 16;
inline constexpr int AssignAllSoundFiles = 17;
inline constexpr int InitialiseCard = 18;
// This and 20 can also return vbCancel. A test for vbYes alone treats No and Cancel alike, so a
// caller that means to stop on Cancel has to test for it.
inline constexpr int AnsLineKindDefaults = 19;
inline constexpr int TransLineKindDefaults = 20;
inline constexpr int ReadLineFromFile = 21;
inline constexpr int ReadLineFromCard = 22;
inline constexpr int ChangeWithReferences = 23;
// sParam is optional here and for 25, 26, 28 and 107. Leaving it out selects a second wording, so
// pass it whenever the question concerns something particular.
inline constexpr int OverwriteCardMessages = 24;
inline constexpr int EraseCardMessages = 25;
inline constexpr int OverwriteFolderSounds = 26;
inline constexpr int ReadDataFromCard = 27;
inline constexpr int OverwriteFolderCardData = 28;
inline constexpr int WriteAnotherCard = 29;
inline constexpr int CopyCardToCards = 30;
inline constexpr int UnassignSoundFile = 31;
inline constexpr int UnassignAllSoundFiles = 32;
inline constexpr int BackUpCardToFolder = 33;
inline constexpr int RestoreCardFromFolder = 34;
inline constexpr int EraseAllCardData = 35;
inline constexpr int EraseCardStatistics = 36;
inline constexpr int EraseCardTestSettings = 37;
// Refusals and notices.
inline constexpr int NoTelNumber = 101;
inline constexpr int TelNumberRefused = 102;
inline constexpr int NoTransLine = 103;
inline constexpr int NoDestinationLeft = 104;
inline constexpr int NoMessageText = 105;
inline constexpr int NoFileChosen = 106;
inline constexpr int NoLineToTransfer = 107;
inline constexpr int NoAnsModeUsable = 108;
inline constexpr int AnsModeNotUsed = 109;
inline constexpr int BadEndTime = 110;
inline constexpr int CopyOntoItself = 111;
inline constexpr int SameDateRegistered = 112;
inline constexpr int NoEntryLeft = 113;
inline constexpr int CopySourceEmpty = 114;
inline constexpr int NoRecording = 115;
inline constexpr int NoScheduleContent = 116;
inline constexpr int BadYear = 117;
// An sParam is added behind the sentence as a detail and may be left out.
inline constexpr int UnknownFileFormat = 118;
inline constexpr int CopySourceHasErrors = 119;
inline constexpr int NothingToDelete = 120;
inline constexpr int NoSpecificDays = 121;
inline constexpr int RecordingTimeShort = 122;
inline constexpr int NoRegisteredData = 123;
inline constexpr int NoLineData = 124;
inline constexpr int NoStatistics = 125;
inline constexpr int NoWritableFiles = 126;
inline constexpr int CardVersionDiffers = 127;
inline constexpr int NothingToCopy = 128;
inline constexpr int PrinterError = 201;
inline constexpr int NoPrinter = 202;
// Although listed with the notices, this and 204 are Yes/No questions. A caller that ignores the
// result would write to the card even after a No.
inline constexpr int CardHasTestSettings = 203;
inline constexpr int CardHasRegisteredData = 204;
inline constexpr int HolidaysDifferFromDefaults = 301;
inline constexpr int LineDiffersFromDefaults = 302;
inline constexpr int InsertLineCard = 303;
// Returns vbOK or vbCancel, unlike InsertLineCard, which offers only OK; the result has to be
// checked before the copy goes on.
inline constexpr int InsertCopyTarget = 304;
inline constexpr int NothingToPrint = 305;
// A run-time failure with its number and description.
inline constexpr int Failure = 1000;
} // namespace mk::msgno

// Help pages (help/<topic>.html).
namespace mk::helptopic {
// The number is the name of the page: 1 stands for help/1.html, 37 for help/37.html. 3 and 4 have
// no name here.
inline constexpr long Contents = 1;
inline constexpr long WeeklyOverview = 2;
inline constexpr long WeekdayPattern = 5;
inline constexpr long HolidayPattern = 6;
inline constexpr long HolidayList = 7;
inline constexpr long SpecificDayPattern = 8;
inline constexpr long SpecificDayCalendar = 9;
inline constexpr long SpecificDayList = 10;
inline constexpr long TransOnlyFlow = 11;
inline constexpr long TransOnlyNumbers = 12;
inline constexpr long AnsTransFlow = 13;
inline constexpr long AnsTransGroups = 14;
inline constexpr long AnsTransSettings = 15;
inline constexpr long AnsOnlyFlow = 16;
inline constexpr long AnsOnlySettings = 17;
inline constexpr long AnsTreeFlow = 18;
inline constexpr long AnsTreeGroups = 19;
inline constexpr long AnsTreeSettings = 20;
inline constexpr long CardFirmware = 21;
inline constexpr long LineSettings = 22;
inline constexpr long TestFlow = 23;
inline constexpr long Messages = 24;
inline constexpr long CardCopy = 25;
inline constexpr long CardMessages = 26;
inline constexpr long CardData = 27;
inline constexpr long CardStatistics = 28;
inline constexpr long Destinations = 29;
inline constexpr long TestGroups = 30;
inline constexpr long CardTestSettings = 31;
inline constexpr long Welcome = 32;
inline constexpr long DataCheck = 33;
inline constexpr long DataCheckTest = 34;
inline constexpr long Printing = 35;
inline constexpr long CardLineSettings = 36;
inline constexpr long Program = 37;  // the program as a whole
} // namespace mk::helptopic

// Print modes of gsbPrint and the print dialog.
namespace mk::printmode {
inline constexpr int TestPage = 0;
inline constexpr int All = 1;
inline constexpr int SettingsTitle = 2;  // the settings report's header only
inline constexpr int LineSettings = 3;
inline constexpr int AnsTransSettings = 4;
inline constexpr int AnsTreeSettings = 5;
inline constexpr int AnsOnlySettings = 6;
inline constexpr int TestSettings = 7;
// The values jump from 7 to 12; 8 to 11 have no name here.
inline constexpr int AnsTransGroups = 12;
inline constexpr int AnsTreeGroups = 13;
inline constexpr int TestGroup = 14;
inline constexpr int ScheduleTitle = 15;  // a title only; nothing prints it
inline constexpr int DataCheck = 16;
inline constexpr int DayPatterns = 17;
inline constexpr int SpecificDayList = 18;
inline constexpr int AnnualSchedule = 19;
// Lies 100 above AnnualSchedule and outside the run of the other modes, so a range check that ends
// at Nothing (28) would leave it out.
inline constexpr int AnnualScheduleReduced = 119;
inline constexpr int Holidays = 20;
inline constexpr int Destinations = 21;
inline constexpr int TransOnlyNumbers = 22;
inline constexpr int WeekdayPatterns = 23;
inline constexpr int HolidayPattern = 24;
inline constexpr int SpecificDayPatterns = 25;
inline constexpr int Messages = 26;
inline constexpr int CardInfo = 27;
// Needs a value of its own because 0 is taken: a mode left at zero means TestPage, not "print
// nothing".
inline constexpr int Nothing = 28;  // a screen with nothing printable
} // namespace mk::printmode

// Settings (fldSetNo) the code itself interprets.
namespace mk::setno {
inline constexpr int AnsLine = 1;
// Code that changes setting 1 by a way other than the editor has to change this one too, or the
// two no longer agree.
inline constexpr int AnsLineCopy = 2;   // kept equal to 1 by the settings editor
inline constexpr int TransLine = 3;
inline constexpr int TreePause = 129;   // shown on the tree tab only while a tree group only answers
inline constexpr int TreeRepeat = 130;
inline constexpr int TreeAnsOnly = 131;
inline constexpr int TwoStep = 132;
inline constexpr int TreeShape = 133;
inline constexpr int AnsTrans = 202;
inline constexpr int AnsTree = 203;
inline constexpr int TransOnly = 204;
inline constexpr int AnsOnly = 205;
inline constexpr int Timer = 206;
inline constexpr int MenuMessage = 207;  // hints of the main menu's buttons
inline constexpr int MenuCard = 208;
inline constexpr int MenuEnd = 209;
// Together with StatusLast this bounds a run of 16 numbers, 211 to 226 with both ends counted.
// TreeAnsOnlyUsed (213) and TreeTransUsed (214) lie inside it, so a loop over the whole run meets
// them as well.
inline constexpr int StatusFirst = 211;
inline constexpr int TreeAnsOnlyUsed = 213;
inline constexpr int TreeTransUsed = 214;
inline constexpr int StatusLast = 226;
} // namespace mk::setno
