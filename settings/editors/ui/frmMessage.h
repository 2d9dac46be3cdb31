#pragma once
// The voice message editor: the message list by section with the use
// checks in a frozen first column, the text frame, and the file frame with
// the folder's valid sound files, assignment and playback. The rules and
// writes live in the display-free MessageEditor.
#include "screens/FormBase.h"
#include "editors/MessageEditor.h"

#include <array>
#include <functional>
#include <map>
#include <memory>

class QCheckBox;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTableView;
class QTableWidget;
class QTableWidgetItem;
class QTreeWidget;

namespace mk::sound {
class WavePlayer;
}

namespace mk {

class frmMessage : public FormBase {
    Q_OBJECT
public:
    explicit frmMessage(QWidget* parent = nullptr);
    ~frmMessage() override;

    // Opens the editor: iAnsMode 0 from the main menu, 1-4 the answer mode
    // of the opener; iCh the channel to make current (0 none).
    void msbShowForm(QWidget* objForm, int iAnsMode, int iCh);
    // The use checks are stored when the screen is left.
    void writePendingEdits() override { saveUse(); }

    // The player the screen plays through (tests give one without a device).
    using PlayerFactory = std::function<std::unique_ptr<sound::WavePlayer>()>;
    static void setPlayerFactory(PlayerFactory f);

    int currentChannel() const { return m_ch; }
    bool playing() const { return m_playing; }
    // Makes channel ch current (as a click on its row does).
    void selectChannel(int ch);
    // Shows folder sFolder in the file list.
    void showFolder(const QString& sFolder);
    // Selects tab t as a click does.
    void selectTab(int t);
    // Whether the channel's row is listed on the shown tab.
    bool rowListed(int ch) const;

    QWidget* picMessage = nullptr;
    std::array<QPushButton*, msg::kTabs> optMessage{};
    QTableWidget* sstMessage = nullptr;
    QTableView* sstMsgUse = nullptr;
    QGroupBox* fraText = nullptr;
    QGroupBox* fraFile = nullptr;
    QPlainTextEdit* txtComment = nullptr;
    QPushButton* cmdSetText = nullptr;
    QPushButton* cmdDeleteText = nullptr;
    QLabel* lblPath = nullptr;
    QPushButton* cmdFolder = nullptr;
    QTreeWidget* lvwFile = nullptr;
    QPushButton* cmdPlay = nullptr;
    QPushButton* cmdStop = nullptr;
    QPushButton* cmdSetFile = nullptr;
    QPushButton* cmdDeleteFile = nullptr;
    QPushButton* cmdAllFile = nullptr;
    QCheckBox* chkLinkFile = nullptr;
    QPushButton* cmdReset = nullptr;
    QPushButton* cmdDelAll = nullptr;
    QPushButton* cmdPrint = nullptr;
    QPushButton* cmdHelp = nullptr;
    QPushButton* cmdBack = nullptr;
    QLabel* lblTotalTime = nullptr;
    QLabel* lblTotalTimeT = nullptr;
    // Debug mode only: the card button and the playback position and length.
    QPushButton* cmdCard = nullptr;
    QLabel* lblMsgPlay = nullptr;
    QLabel* lblMsgLength = nullptr;
    // Debug mode only: the answer mode, the current channel and the chosen file.
    QLabel* lblAnsMode = nullptr;
    QLabel* lblMsgNo = nullptr;
    QLabel* lblFileName = nullptr;

protected:
    int16_t backValue() const override { return static_cast<int16_t>(m_ch); }
    void saveOnUnload() override;
    bool eventFilter(QObject* watched, QEvent* ev) override;

private:
    enum Col { cUse = 0, cCh, cName, cComment, cFile, cLength, cType, cAnsTrans, cAnsTree, cTreeAnsOnly, cTransOnly,
               cAnsOnly, cOperation, cFullPath, cRecTime, kCols };
    static inline const QString kZeroPosition = QStringLiteral(" 0:00.000");
    // Channels whose use is a check box in the list.
    static bool isCheckRow(int ch);

    void build();
    void connectEvents();
    void sstMessage_Click(int row, int col);
    void txtComment_Change();
    void cmdSetText_Click();
    void cmdDeleteText_Click();
    void cmdFolder_Click();
    void cmdSetFile_Click();
    void cmdDeleteFile_Click();
    void cmdAllFile_Click();
    void cmdDelAll_Click();
    void cmdReset_Click();
    void readSheets();
    // Shows a row's message in its cells; returns the length of its file
    // (ms, 0 none) that it read for the purpose.
    long renderRow(int row);
    long renderCells(const msg::Message& m, const std::function<QTableWidgetItem*(int)>& cell);
    void listTab();
    void loadChannel();
    void setView(bool fFile);
    void saveUse();
    void moveAfterSection();
    void nextListedRow();
    void fillFileList();
    void lock(bool fLocked);
    void play();
    void stop();
    void playbackDone();
    void showPosition();
    void showFileName(const QString& sPath);
    void placeUseColumn();
    void layoutForm();
    int rowOf(int ch) const;
    QString condition(bool fBulk) const;

    std::map<int, msg::Message> m_rows;
    std::vector<int> m_channels;           // sheet row -> channel
    std::map<int, bool> m_checks;          // use check of the check-box rows
    int m_ansMode = 0;
    int m_tab = -1;
    int m_treeLevel = 0;
    int m_ch = 0;
    int m_firstListed = 0;
    int m_shownRows = 1;
    bool m_useChange = false;
    bool m_playing = false;
    long m_total = 0;
    QString m_folder;
    // The file list does not show m_folder yet: it is read when the file
    // view first shows it, since reading every file's length is the slow
    // part of opening the editor and the text view never shows them.
    bool m_listStale = false;
    std::unique_ptr<sound::WavePlayer> m_player;
    bool m_loading = false;
};

} // namespace mk
