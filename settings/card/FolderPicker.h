#pragma once
// What the folder picker decides without its window: the name offered for a
// new folder, the rules a typed name must pass, and the message list of a
// folder (which of MSG_01.wav to MSG_96.wav it holds, and how long they are).
#include <QString>

#include <cstdint>
#include <vector>

namespace mk::card {

// name, or name + " (n)" with the first n from 2 on that does not exist in parent.
QString suggestFolderName(const QString& parent, const QString& name);

enum class FolderNameCheck { Ok, Empty, BadCharacter, TooLong, Exists };
// The check of a typed name for a new folder in parent (with its trailing "/").
FolderNameCheck checkFolderName(const QString& parent, const QString& name);
// The message a refusal shows ("" for Ok and Empty).
QString folderNameMessage(FolderNameCheck check, const QString& path);

struct FolderMessage {
    int ch = 0;
    QString name;
    int type = 0;
    bool kindRow = false;    // starts a group
    bool hidden = false;     // types 0, 10, 11
    std::int32_t ms = 0;
    QString path;            // the file, when it has a length
};
struct FolderMessages {
    std::vector<FolderMessage> rows;
    bool folderExists = false;
    std::int32_t totalMs = 0;
};
// The message names come from Master.dat in the data folder.
FolderMessages folderMessages(const QString& folder);

} // namespace mk::card
