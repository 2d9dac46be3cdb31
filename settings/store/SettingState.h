#pragma once
// The settings values every screen reads, loaded from tblSetting by
// gsbGetSettingData(). Only consistent with the database right after a load.
#include <cstdint>

extern bool gfAnsTrans;          // 202: selection transfer on
extern bool gfAnsTree;           // 203: tree transfer on
extern bool gfTransOnly;         // 204: transfer-only on
extern bool gfAnsOnly;           // 205: answer-only on
extern bool gfTimer;             // 206: the schedule decides the answer mode
extern std::int32_t glAnsLine;   // 1: answer-line kind 0-3
extern std::int32_t glTransLine; // 3 + 10: transfer-line kind 10-13, 10 = none
extern bool gfTreeAnsOnly;       // 131: every tree group only answers
extern bool gfTwoStep;           // 132: the tree has two levels
extern bool gfTreeAnsOnlyUsed;   // status 213
extern bool gfTreeTransUsed;     // status 214
extern std::int16_t giTelCount;  // filled destinations among 1-50

// Start values of every settings global (called by gsbResetGlobals()).
void gsbResetSettingState();
