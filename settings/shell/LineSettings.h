#pragma once
// The line-setting operations of the settings editor, without a display:
// reading the line settings from a card data file, from another project
// file or from the user's defaults in Master.dat, returning a settings type
// to its factory values, storing the line settings as the user's defaults,
// and the initial values of a line kind.
//
// Each works on the open working database gdbData and leaves it open. Each
// is one transaction: on failure nothing has changed and no scratch table
// is left behind. On success the data is marked changed (except the store
// of defaults, which changes only Master.dat) and the settings globals are
// reloaded, so that every screen's refusals follow the new line kinds.
#include <QString>

#include <cstdint>

struct SetData;

namespace mk {

enum class LineOpStatus {
    Done,
    Refused,  // the source was refused before anything changed
    Failed,   // a database failure; everything was rolled back
};

struct LineOpResult {
    LineOpStatus status = LineOpStatus::Done;
    // Refused: the code the user is shown (the file check's, or the card
    // reader's result code); Failed: the engine's result code.
    int code = 0;
    QString detail;
    bool ok() const { return status == LineOpStatus::Done; }
};

// Card action 18: the line settings of the card data file at
// sCardDataPath (read from the card) into the working database. Refused
// with the card reader's result code for a file it does not take.
LineOpResult readLineFromCard(const QString& sCardDataPath);

// The line settings of the project file at sPath. The file passes the same
// header check as File > Open (refused with that code, shown as message
// 118), and so must its payload be a database without code in it; its
// settings table is read on a read-only connection of its own. A damaged
// database, or one without the settings table, fails with the engine's code.
// Line settings the file lacks keep their values.
LineOpResult readLineFromFile(const QString& sPath);

// The user's defaults (Master.dat's fldValue) for every line setting.
LineOpResult readLineDefaults();

// The factory values (fldInternal) for every setting of iSetType, service
// rows included; any other type changes nothing.
LineOpResult resetToFactory(int iSetType);

// The working database's line settings become Master.dat's fldValue, the
// values every later new set starts with.
LineOpResult saveLineDefaults();

// The Master.dat column holding the initial values for line kind lValue
// of setting iSetNo (1 or 2: answer lines, 3: transfer line).
QString lineKindColumn(int iSetNo, std::int32_t lValue);

// psbSetLineDefault: the initial values of the kind rec.Value chosen for
// setting rec.SetNo. Answer lines: every answer-line setting below order
// 100; transfer line: every transfer-line setting below order 100 except
// setting 3 itself.
LineOpResult psbSetLineDefault(const SetData& rec);

} // namespace mk
