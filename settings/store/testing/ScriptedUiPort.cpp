/*
 * Plays the user's side of the dialogs: each call records its request, then takes the front of its
 * queue, one queue for boxes and one shared by the three choosers, so a test fills them in the
 * order the calls will come.
 */
#include "store/testing/ScriptedUiPort.h"

namespace mk {

int ScriptedUiPort::messageBox(const MsgBoxRequest& box)
{
    shown.push_back(box);
    // Runs before the queue is looked at, so the hook can still add the answer for this very box.
    if (onBox)
        onBox(box);
    if (answers.empty())
        return box.defaultButton;
    const int a = answers.front();
    answers.pop_front();
    return a;
}

QString ScriptedUiPort::nextFile()
{
    if (fileAnswers.empty())
        return {};
    QString f = fileAnswers.front();
    fileAnswers.pop_front();
    return f;
}

QString ScriptedUiPort::openFileName(const FileDialogRequest& req)
{
    fileRequests.push_back(req);
    return nextFile();
}

QString ScriptedUiPort::saveFileName(const FileDialogRequest& req)
{
    fileRequests.push_back(req);
    return nextFile();
}

QString ScriptedUiPort::folderName(const QString& caption, const QString& startFolder)
{
    FileDialogRequest req;
    req.caption = caption;
    req.directory = startFolder;
    fileRequests.push_back(req);
    return nextFile();
}

std::vector<int> ScriptedUiPort::numbers() const
{
    std::vector<int> n;
    for (const auto& b : shown)
        n.push_back(b.number);
    return n;
}

} // namespace mk
