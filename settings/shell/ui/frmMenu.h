#pragma once
// The main menu: root screen of the program inside the frame. Buttons to the
// work areas, the answer-mode and schedule switches, hints, the clock, the
// hidden mode switches and the menu bar with the project-file commands.
#include "screens/FormBase.h"
#include "shell/MainMenu.h"
#include "store/ProjectFile.h"

#include <QKeySequence>

#include <array>
#include <utility>
#include <vector>

class QAction;
class QCheckBox;
class QGroupBox;
class QLabel;
class QMenu;
class QMenuBar;
class QPushButton;
class QShortcut;
class QTimer;

namespace mk {

class frmMenu : public FormBase {
    Q_OBJECT
public:
    explicit frmMenu(QWidget* parent = nullptr);
    ~frmMenu() override;

    // The Load: chooses the settings set the run starts with and starts the
    // clock. startReads: the MenuTexts the start has read; read here when
    // not given.
    void formLoad(const QVariantList& startReads = {});

    // Shows the menu again in its ready state (an exit was cancelled).
    void gsbShowMainMenu();
    void msbBackForm(const QString& sFormName, int16_t iInfo) override;
    // Takes up the working database under a file name or pseudo name.
    void msbSetFileName(const QString& sFileName) { projectFiles().msbSetFileName(sFileName); }
    bool mfnfFileChangeSave() { return projectFiles().mfnfFileChangeSave(); }
    bool pfnfFileSave(const QString& sFileName) { return projectFiles().pfnfFileSave(sFileName); }
    void mnuFileOpen_Click() { projectFiles().fileOpen(); }

    bool queryUnload() override;
    void formUnload() override;

    // Controls, named as the screen names them.
    std::array<QPushButton*, kMenuButtons> cmdMenu{};
    std::array<QCheckBox*, 5> chkAnsMode{};  // 1-4
    QCheckBox* chkTimer = nullptr;
    QLabel* lblToday = nullptr;
    QLabel* lblNow = nullptr;
    QLabel* lblVersion = nullptr;
    QLabel* lblDebug = nullptr;
    QLabel* lblService = nullptr;
    QLabel* lblHidden = nullptr;
    QGroupBox* fraOpenFile = nullptr;
    QLabel* lblFileName = nullptr;
    QLabel* lblDateTime = nullptr;
    QLabel* lblFileDate = nullptr;
    QWidget* picHint = nullptr;
    QLabel* lblHint = nullptr;
    QTimer* tmrHint = nullptr;
    QTimer* tmrNow = nullptr;
    QMenuBar* menuBar = nullptr;
    QMenu* mnuFile = nullptr;
    QMenu* mnuOption = nullptr;
    QMenu* mnuWindow = nullptr;
    QMenu* mnuHelp = nullptr;

    // The index of the button whose hint the hint box holds.
    int hintIndex() const { return m_hintIndex; }

    // Moves the menu's keys (Ctrl+N, Alt+F, ...) to the window that holds
    // the menu, so that they work whenever the menu is the screen in front,
    // wherever the focus went after a dialog.
    void bindKeysToWindow();

protected:
    bool eventFilter(QObject* watched, QEvent* ev) override;

private:
    void buildControls();
    void buildMenuBar();
    void psbMenuEnabled(bool fEnabled);
    void psbReadAnsMode();
    void psbShowMode();
    void showIdentity(const FileIdentity& id);
    void cmdMenu_Click(int index);
    void chkAnsMode_Click(int index);
    void chkTimer_Click();
    void applyAnsModeRule(int index);
    void updateModeButtons();
    void openFromMenu(const QString& formName, const QVariantList& args);
    void showTime();
    void tmrNow_Timer();
    void tmrHint_Timer();
    void hideHint();
    void hoverButton(int index, const QPoint& posInForm);
    void cmdEnd_KeyPress(QChar c, bool backspace);
    void lblHidden_MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers mods);
    void centre();
    void leaveMenu();
    void backToMenu();

    void updateKeys();

    std::vector<std::pair<QAction*, QKeySequence>> m_keyActions;
    std::vector<QShortcut*> m_menuKeys;
    std::array<QString, kMenuButtons> masHint;
    int m_hintIndex = -1;
    QPointer<QWidget> m_returnFocus;
    bool m_shownChange = false;
    bool m_busy = false;
    KeyBuffer m_keys{QString()};
};

// Registers the main menu as the screen "frmMenu" the start-up opens.
void registerMainMenu();

} // namespace mk
