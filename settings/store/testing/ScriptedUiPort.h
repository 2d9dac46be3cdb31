#pragma once
// A UiPort for tests: records every box, beep and busy change, and answers
// from queues filled by the test. An empty answer queue gives the box's
// default button; an empty chooser queue gives "" (cancel).
#include "store/UiPort.h"

#include <deque>
#include <functional>
#include <vector>

namespace mk {

class ScriptedUiPort : public UiPort {
public:
    ScriptedUiPort() { setUiPort(this); }
    ~ScriptedUiPort() override { setUiPort(nullptr); }

    std::deque<int> answers;          // returned by messageBox, in order
    std::deque<QString> fileAnswers;  // returned by open/save/folder choosers
    std::vector<MsgBoxRequest> shown;
    std::vector<FileDialogRequest> fileRequests;
    int beeps = 0;
    std::vector<bool> busyChanges;
    int pumps = 0;
    // Runs as each box appears (what else is on screen at that moment).
    std::function<void(const MsgBoxRequest&)> onBox;

    int messageBox(const MsgBoxRequest& box) override;
    void beep() override { ++beeps; }
    void setBusy(bool busy) override { busyChanges.push_back(busy); }
    QString openFileName(const FileDialogRequest& req) override;
    QString saveFileName(const FileDialogRequest& req) override;
    QString folderName(const QString& caption, const QString& startFolder) override;
    void processEvents() override { ++pumps; }

    // Catalogue numbers of the boxes shown, in order (0 for other boxes).
    std::vector<int> numbers() const;

private:
    QString nextFile();
};

} // namespace mk
