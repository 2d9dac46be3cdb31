#pragma once
// The UiPort of the running program: Qt message boxes and dialogs.
#include "store/UiPort.h"

#include <vector>

namespace mk {

class QtUiPort : public UiPort {
public:
    int messageBox(const MsgBoxRequest& box) override;
    void beep() override;
    void setBusy(bool busy) override;
    QString openFileName(const FileDialogRequest& req) override;
    QString saveFileName(const FileDialogRequest& req) override;
    QString folderName(const QString& caption, const QString& startFolder) override;
    void processEvents() override;

private:
    // Per open setBusy(true): whether it put up the wait cursor.
    std::vector<bool> m_busy;
    bool waitCursorShown() const;
};

} // namespace mk
