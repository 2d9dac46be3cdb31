/*
 * Defines the settings globals with their start values. gsbResetSettingState() assigns the same
 * values again, so a changed default must be changed in both places, such as the 10 of
 * glTransLine.
 */
#include "store/SettingState.h"

bool gfAnsTrans = false;
bool gfAnsTree = false;
bool gfTransOnly = false;
bool gfAnsOnly = false;
bool gfTimer = false;
std::int32_t glAnsLine = 0;
std::int32_t glTransLine = 10;
bool gfTreeAnsOnly = false;
bool gfTwoStep = false;
bool gfTreeAnsOnlyUsed = false;
bool gfTreeTransUsed = false;
std::int16_t giTelCount = 0;

void gsbResetSettingState()
{
    gfAnsTrans = gfAnsTree = gfTransOnly = gfAnsOnly = gfTimer = false;
    glAnsLine = 0;
    glTransLine = 10;
    gfTreeAnsOnly = gfTwoStep = false;
    gfTreeAnsOnlyUsed = gfTreeTransUsed = false;
    giTelCount = 0;
}
