#pragma once
// The seam between the display-free code and the user: message boxes, beep,
// busy cursor, file and folder choosers. The program installs the Qt port;
// tests install a ScriptedUiPort; without either, a quiet port answers every
// box with its default button.
#include <QString>
#include <QStringList>

namespace mk {

enum class MsgIcon { None, Information, Question, Exclamation, Critical };
enum class MsgButtons { Ok, OkCancel, YesNo, YesNoCancel };

// Button results as callers compare them.
enum MsgResult : int { vbOK = 1, vbCancel = 2, vbYes = 6, vbNo = 7 };

struct MsgBoxRequest {
    int number = 0;          // catalogue number, 0 for boxes outside the catalogue
    QString text;            // line breaks already "\n"
    QString caption;
    MsgIcon icon = MsgIcon::None;
    MsgButtons buttons = MsgButtons::Ok;
    int defaultButton = vbOK;   // one of MsgResult
    // What Escape and the close box give in a Yes/No box (0: nothing). The
    // other boxes give Cancel, or OK where OK is the only button, whatever
    // this says (escapeAnswer).
    int escapeButton = 0;
    bool systemModal = false;
};

// What Escape and the close box answer in the box, 0 where they do nothing.
int escapeAnswer(const MsgBoxRequest& box);

struct FileDialogRequest {
    QString caption;
    QString directory;   // start folder
    QString fileName;    // proposed name
    QString filter;      // Qt filter text, e.g. "設定ファイル (*.mkp)"
    // Added by a save chooser to a name typed without an extension, before
    // it asks whether to replace an existing file.
    QString defaultSuffix;
};

class UiPort {
public:
    virtual ~UiPort() = default;
    virtual int messageBox(const MsgBoxRequest& box) = 0;
    virtual void beep() = 0;
    virtual void setBusy(bool busy) = 0;
    // Empty result: the user cancelled.
    virtual QString openFileName(const FileDialogRequest& req) = 0;
    virtual QString saveFileName(const FileDialogRequest& req) = 0;
    virtual QString folderName(const QString& caption, const QString& startFolder) = 0;
    // Lets pending window events run once (a no-op without a display).
    virtual void processEvents() = 0;
};

// The port in use. Never null.
UiPort& ui();
// Installs a port (not owned); nullptr restores the quiet port.
void setUiPort(UiPort* port);

// Answers every box with its default button and every chooser with "".
class QuietUiPort : public UiPort {
public:
    int messageBox(const MsgBoxRequest& box) override { return box.defaultButton; }
    void beep() override {}
    void setBusy(bool) override {}
    QString openFileName(const FileDialogRequest&) override { return {}; }
    QString saveFileName(const FileDialogRequest&) override { return {}; }
    QString folderName(const QString&, const QString&) override { return {}; }
    void processEvents() override {}
};

} // namespace mk
