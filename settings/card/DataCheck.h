#pragma once
// The check of the open settings set before it is written to a card: the
// findings, each a warning (the write may not go on) or a caution (the user
// chooses). Display-free; the list window shows what this returns.
#include <QString>

#include <functional>
#include <vector>

namespace mk::card {

enum class CheckMode : int { Registered = 0, Operation = 2 };
enum FindingLevel : int { kWarning = 1, kCaution = 2 };

struct Finding {
    QString kind;   // 登録の種類
    QString text;   // エラー情報
    int level = kWarning;
    bool operator==(const Finding&) const = default;
};

// Brings the derived flags up to date, reloads the settings globals and runs
// every check of the mode over gdbData in its fixed order. `progress` (may
// be empty) hears the indicator value and the category announced. A missing
// template row (card information row 52, installation-test group 50) is an
// internal error that ends the program.
std::vector<Finding> checkDataFindings(CheckMode mode,
                                       const std::function<void(int, const QString&)>& progress = {});

// True when any finding is a warning: the write may not go on.
bool hasWarning(const std::vector<Finding>& findings);

} // namespace mk::card
