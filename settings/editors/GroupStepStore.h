#pragma once
// Transfer groups and their steps (tblGroup, tblGroupStep): the three
// families the group editor edits, reading them for the screen, and the
// writes behind its commands. All routines work on gdbData, opened by the
// caller; database errors reach the caller as sql::Error.
#include "store/TelData.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace mk::gs {

// Group numbers ---------------------------------------------------------------
inline constexpr int kTreeTop = 100;
inline constexpr int kTestGroup = 50;

inline bool isPattern(int g) { return g >= 1 && g <= 5; }
inline bool isTreeLevel2(int g) { return g >= 101 && g <= 109; }
inline bool isTreeLevel3(int g) { return g >= 111 && g <= 199 && g % 10 != 0; }
inline bool isTreeGroup(int g) { return g == kTreeTop || isTreeLevel2(g) || isTreeLevel3(g); }
// The level-2 group above a level-3 group.
inline int level2Of(int g) { return kTreeTop + (g - kTreeTop) / 10; }
// First and last level-3 group under a level-2 group (101: 111-119).
inline int firstChildOf(int g) { return 10 * g - 899; }
inline int lastChildOf(int g) { return 10 * g - 891; }

// Grid rows 1-9 are the dials, 10 the mis-selection, 11 the time-out.
inline constexpr int kRowMisSelect = 10;
inline constexpr int kRowTimeOut = 11;
inline constexpr int kRows = 11;
// fldSelectNo of a grid row, and the row of a fldSelectNo (0: none).
QString selectTextOfRow(int iRow);
int rowOfSelectText(const QString& sSelect);

// Colours of the group labels and step cells (0x00BBGGRR); kButtonFace is
// the system colour of button faces.
inline constexpr std::int32_t kLightRed = 0xC0C0FF;
inline constexpr std::int32_t kLightCyan = 0xFFFFC0;
inline constexpr std::int32_t kLightBlue = 0xFFC0C0;
inline constexpr std::int32_t kWhite = 0xFFFFFF;
inline constexpr std::int32_t kButtonFace = -1;

// One step of the grid: what it records.
struct StepData {
    int GroupNo = 0;
    QString SelectNo;   // "1"-"9", "誤選択", "時間切れ"
    int TransNo = 0;    // 1-50 pool, 201-202 test destinations, 0 disconnect
    int MsgCall = 0;
    int MsgArrival = 0;
};

// One group as its channel label shows it, with the answer-only and
// registered states adjusted to the tree shape in use.
struct GroupLabel {
    int group = 0;
    QString name;           // fldGroupName
    int message = 0;        // guidance channel, 0 none
    bool ansOnly = false;
    bool registered = false;
    QString text;           // the label's caption
    std::int32_t colour = kButtonFace;
};

// A stored step with its destination.
struct StoredStep {
    StepData step;
    TelData tel;  // kind 21 without name or number for destination 0
};

// Result of the register command.
struct RegisterResult {
    bool stored = false;
    int refusal = 0;        // 101, 102 or 104 when the destination was refused
    StepData step;
    TelData tel;            // the destination as stored (number filled in)
};

// The store behind the group editor. mfDataChange is the editor's own
// change mark: every successful write sets it with gfDataChange. Virtual so
// that tests can watch what the screen asks of it.
class GroupStepStore {
public:
    virtual ~GroupStepStore() = default;

    bool mfDataChange = false;

    // The groups whose labels a read of group g refreshes: g itself, a
    // level-2 group of the three-level tree with its nine level-3 groups,
    // every group for a number that is no group (0).
    virtual std::vector<GroupLabel> readGroups(int g);
    // The steps of group g in fldSelectNo order. Destination 0 (disconnect)
    // needs no destination row; other steps are listed only when their
    // destination row exists.
    virtual std::vector<StoredStep> readSteps(int g);

    // Stores a group's guidance channel and answer-only flag (the flag only
    // on the last level of the tree shape in use, never while every tree
    // group only answers). True when the row changed.
    virtual bool pfnfSetGroupData(int g, int iChannel, bool fAnsOnly);
    // Adds or overwrites a step (asking before an overwrite); disconnect on
    // the mis-selection or time-out row deletes the row instead. True when
    // something was written.
    virtual bool pfnfSetStepData(const StepData& step);
    // Deletes a step after asking. True when deleted.
    virtual bool pfnfDelStepData(int g, const QString& sSelect);
    // Clears a group: its message, answer-only and derived flags; when it
    // has registered steps only after message 11, and then with its steps
    // (and a level-2 group's nine level-3 groups in the three-level tree).
    // True cleared, false declined, nullopt when the group row is missing.
    virtual std::optional<bool> pfnvDelGroupData(int g);
    // The derived group flags (gsbSetGroupStatus).
    virtual void setGroupStatus();

    // The register command: validates the destination (101, 102), finds or
    // takes its pool entry (104) or, in the installation test, uses 200 +
    // row, and stores the step. Everything runs in one transaction: when
    // nothing is stored the database, the pool count and the change marks
    // are as before.
    RegisterResult registerStep(int g, int iRow, bool fTree, bool fTest, const TelData& tel, int iMsgCall,
                                int iMsgArrival);
    // The delete command on grid row iRow; in the installation test the
    // test destination 200 + row is emptied too. True when deleted.
    bool deleteStep(int g, int iRow, bool fTree);
    // Delete-all of the family of group g (patterns: that pattern; tree: all
    // tree steps and level-2/3 messages; test: group 50 and its two
    // destinations). False (nothing done) for any other group.
    bool deleteAll(int g);

protected:
    void markChanged();
};

} // namespace mk::gs
