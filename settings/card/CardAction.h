#pragma once
// The card actions of the card screen, by the codes their openers pass and
// the screen shows in debug mode.
namespace mk::card {

enum class CardAction : int {
    None = 0,
    WriteRegist = 1,               // registered data onto the card
    WriteRegistMessages = 2,       // ... with the assigned messages
    ReadRegist = 3,                // registered data from the card
    WriteOneMessage = 4,           // one message from a file
    EraseOneMessage = 5,
    WriteAllMessages = 6,          // every message from a folder
    ReadAllMessages = 7,           // every message into a folder
    EraseAllMessages = 8,
    Initialise = 9,                // the card back to its factory state
    CopyCard = 10,                 // card to other cards
    RestoreCard = 11,              // folder to card
    BackupCard = 12,               // card to folder
    SaveTotal = 13,                // call statistics into a CSV file
    ClearTotal = 14,
    WriteOperation = 15,           // line and installation-test settings onto the card
    ReadOperation = 16,            // (debug; does nothing)
    EraseOperation = 17,
    ReadLine = 18,                 // line settings from the card
    WriteLine = 19,                // (debug; does nothing)
    WriteFirmware = 20,
    EraseFirmware = 21,
    EraseCard = 22,                // everything erased (debug)
};

} // namespace mk::card
