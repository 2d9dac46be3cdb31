#pragma once
// The 48-byte header of a project file (.mkp) and of a card image file
// (.mkc): file code, kind "DATA", data version "099", save time in BCD.
#include <QIODevice>
#include <QString>

#include <cstdint>

namespace mk {

inline constexpr int kHeaderSize = 48;
inline constexpr char kDataVersion[] = "099";

// Results of gfniCheckFile (5 and 9 do not occur).
enum FileCheck : int {
    fcOk = 0,
    fcAttribute = 1,
    fcCardSum = 2,
    fcProjectSize = 3,
    fcProjectCode = 4,
    fcProjectKind = 6,
    fcCardSize = 7,
    fcCardCode = 8,
    fcCardKind = 10,
    fcCardSchedule = 11,
    fcExtension = 12,
    fcVersion = 13,
    fcFailure = 14,
};

// The check's result and, for a refusal, the reason the debug report names.
struct FileCheckResult {
    int code = fcOk;
    QString reason;
};
FileCheckResult checkFile(const QString& sPath);

} // namespace mk

// Writes the header fields at offsets 0-14 and 31-39 of a new file opened for
// writing; the file code is "ERROR!  " until gsbSetFileCode stamps it. False
// when a write failed (the save flow reports it).
bool gsbWriteFileHeader(QIODevice& file);
// Stamps the file code by the extension (mkp "MKENL-PC", mkc "MKENLCRD" and
// its check byte, other eight blanks). Nothing for a missing file; false when
// the file could not be written.
bool gsbSetFileCode(const QString& sPath);
// Checks a file's header; 0 when it may be read (codes: mk::FileCheck). In
// debug mode a refusal is reported with its reason. Never fails.
int gfniCheckFile(const QString& sPath);
// The packed BCD byte of 0-99 (37 gives 0x37).
std::uint8_t gfnbGetBcd(int iValue);
// The check value of a file: its byte 0 (0 for an empty file). The file's
// position is kept.
std::uint8_t gfnbGetCheckSum(QIODevice& file);
