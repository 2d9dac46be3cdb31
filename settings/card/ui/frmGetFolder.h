#pragma once
// The folder picker ("フォルダの参照"): a folder tree with folder creation;
// in message mode it lists the folder's message files against the message
// names, with their total time, and takes only a folder that holds some.
#include <QDialog>

#include <functional>

class QFileSystemModel;
class QGroupBox;
class QLabel;
class QPushButton;
class QTableWidget;
class QTreeView;

namespace mk::sound {
class WavePlayer;
}

namespace mk {

class frmGetFolder : public QDialog {
    Q_OBJECT
public:
    explicit frmGetFolder(QWidget* owner = nullptr);

    // Shows the picker modally: the chosen folder, or "" when cancelled.
    // iIndex 1 turns on message mode.
    QString mfnsGetFolder(const QString& sDefault, const QString& sNewFolder, int iIndex);
    // The same from anywhere, owned by the given window.
    static QString getFolder(QWidget* owner, const QString& sDefault, const QString& sNewFolder, int iIndex);

    // Asks for the name of a new folder ("" when cancelled); tests replace it.
    using NameInput = std::function<QString(const QString& prompt, const QString& title, const QString& value)>;
    static NameInput& nameInput();

    QPushButton* cmdCreate;
    QTreeView* dirFolder;
    QLabel* lblTitle;
    QLabel* lblFolder;
    QPushButton* cmdOK;
    QPushButton* cmdCancel;
    QGroupBox* fraFolder;
    QGroupBox* fraMessage;
    QTableWidget* sstFolderMsg;
    QLabel* lblTotal;
    QLabel* lblTotalTime;
    // Debug mode: plays the file of the grid's active row.
    QPushButton* cmdPlay;
    QPushButton* cmdStop;
    QLabel* lblMsgPlay;
    QLabel* lblMsgLength;

    // The folder shown (the folder list's path).
    QString path() const { return m_path; }
    void setPath(const QString& folder);
    void cmdCreate_Click();
    void cmdPlay_Click();
    void cmdStop_Click();

    // Every way out stops a playing file first.
    void done(int r) override;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void folderChange();
    void showMessages();
    void playerDone();
    void revealCurrent();

    QFileSystemModel* m_model;
    sound::WavePlayer* m_player = nullptr;
    QString m_path;
    // The folder setPath chose, kept in sight while the tree is being read.
    QString m_reveal;
    bool m_settingPath = false;
    QString m_result;
    QString m_newName;
    int m_mode = 0;
};

} // namespace mk
