// The folder picker window: message mode, folder creation, its result.
#include "card/tests/CardFixture.h"
#include "store/Clock.h"
#include "sound/FakeSink.h"
#include "card/ui/FilePlayer.h"
#include "core/MessageFile.h"
#include "common/testing/TestApp.h"
#include "store/Vocabulary.h"
#include "common/testing/TestSupport.h"
#include "card/ui/frmGetFolder.h"

#include <QDir>
#include <QFileSystemModel>
#include <QTest>
#include <QTreeView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

namespace {

struct FolderPickerWindow : mk::test::CardFixture {
    static void SetUpTestSuite() { mk::test::ensureApp(); }
    void TearDown() override
    {
        // The handler is shared by the whole program and captures a test's locals by reference, so
        // it must not outlive that test.
        mk::frmGetFolder::nameInput() = nullptr;
        CardFixture::TearDown();
    }
    // Runs the picker and, once shown, `act` on it.
    QString run(const QString& start, int mode, const std::function<void(mk::frmGetFolder&)>& act)
    {
        mk::frmGetFolder picker;
        // Queued before the picker opens, this fires inside the picker's event loop. The act has
        // to close the picker, or mfnsGetFolder does not return. Capturing by reference works
        // because the picker and the act both live until then.
        QTimer::singleShot(0, [&] { act(picker); });
        return picker.mfnsGetFolder(start, QStringLiteral("新しいフォルダ"), mode);
    }
};

} // namespace

TEST_F(FolderPickerWindow, MessageModeTakesOnlyAFolderWithMessages)
{
    // gsAppPath ends with a slash, so names are appended to it directly.
    const QString voices = gsAppPath + QStringLiteral("voices");
    QDir().mkpath(voices);
    // 16000 bytes of sound last 2000 ms, that is 8 bytes per millisecond, which gives the total
    // expected below.
    std::vector<std::uint8_t> voice(16000, 0x55);
    const auto wav = pld::makeMessageWav(voice.data(), 16000);
    mk::test::writeBytes(voices + QStringLiteral("/MSG_05.wav"),
                         QByteArray(reinterpret_cast<const char*>(wav.data()), int(wav.size())));
    // Starts as true, so a false afterwards shows that the act ran and found the button disabled.
    bool okEnabled = true;
    QString total;
    const QString got = run(voices, 1, [&](mk::frmGetFolder& p) {
        total = p.lblTotalTime->text();
        const QByteArray dir = qgetenv("MK_CARD_SHOTS");
        // A picture of the window is saved only when the environment variable names a folder.
        if (!dir.isEmpty())
            p.grab().save(QString::fromLocal8Bit(dir) + QStringLiteral("/getfolder.png"));
        p.setPath(gsAppPath);  // no message files here
        okEnabled = p.cmdOK->isEnabled();
        // The folder with a message enables OK again; without that the click would be ignored and
        // the picker would stay open.
        p.setPath(voices);
        p.cmdOK->click();
    });
    EXPECT_EQ(total, gfnsFormatMsec(2000, false)) << total.toStdString();
    EXPECT_FALSE(okEnabled);
    EXPECT_EQ(got, voices);
}

TEST_F(FolderPickerWindow, DebugModePlaysTheActiveRowsFileAndStopsOnClosing)
{
    // This clock moves only when the test advances it, so the played time is exact and needs no
    // waiting.
    mk::sound::VirtualClock clock;
    // The factory holds a reference to the local clock, so it is emptied at the end of the test.
    mk::card::fileSoundOutput() = [&] { return std::make_unique<mk::sound::FakeSink>(clock); };
    const QString voices = gsAppPath + QStringLiteral("voices");
    QDir().mkpath(voices);
    std::vector<std::uint8_t> voice(16000, 0x55);
    const auto wav = pld::makeMessageWav(voice.data(), 16000);
    mk::test::writeBytes(voices + QStringLiteral("/MSG_05.wav"),
                         QByteArray(reinterpret_cast<const char*>(wav.data()), int(wav.size())));

    // Outside debug mode there is nothing to play with.
    run(voices, 1, [&](mk::frmGetFolder& p) {
        EXPECT_FALSE(p.cmdPlay->isVisible());
        EXPECT_FALSE(p.lblMsgPlay->isVisible());
        p.cmdCancel->click();
    });

    gfDebug = true;
    // Starts as true, so the check after the run fails if the act leaves early, as a failed
    // ASSERT_NE inside it would.
    bool stillPlaying = true;
    const QString got = run(voices, 1, [&](mk::frmGetFolder& p) {
        EXPECT_TRUE(p.cmdPlay->isVisible());
        EXPECT_TRUE(p.lblMsgLength->isVisible());
        const QString shots = QString::fromLocal8Bit(qgetenv("MK_CARD_SHOTS"));
        if (!shots.isEmpty())
            p.grab().save(shots + QStringLiteral("/getfolder-debug.png"));
        // Row 0 has nothing to play: the press only beeps and the play button stays enabled.
        p.sstFolderMsg->setCurrentCell(0, 0);  // channel 1: no file
        p.cmdPlay_Click();
        EXPECT_EQ(ui.beeps, 1);
        EXPECT_TRUE(p.cmdPlay->isEnabled());

        // Rows count from 0 and channels from 1, so MSG_05.wav is in row 4.
        p.sstFolderMsg->setCurrentCell(4, 0);
        p.cmdPlay->click();
        // The play button is disabled while the file plays and comes back when it stops.
        EXPECT_FALSE(p.cmdPlay->isEnabled());
        EXPECT_EQ(p.lblMsgLength->text(), gfnsFormatMsec(2000, true));
        auto* player = p.findChild<mk::sound::WavePlayer*>();
        ASSERT_NE(player, nullptr);
        clock.advance(750);
        // Ticking by hand updates the position label at once: 750 ms on the clock must show as 750
        // ms.
        player->tick();
        EXPECT_EQ(p.lblMsgPlay->text(), gfnsFormatMsec(750, true));
        p.close();  // the close box too stops the file
        // Read here because the player is a child of the picker and is gone once run() returns.
        stillPlaying = player->Mode() == mk::sound::WaveFilePlayer::kModePlaying;
        EXPECT_TRUE(p.cmdPlay->isEnabled());
    });
    EXPECT_FALSE(stillPlaying);
    EXPECT_TRUE(got.isEmpty()) << "the close box returns nothing";
    mk::card::fileSoundOutput() = nullptr;
}

TEST_F(FolderPickerWindow, CreatingAFolderAsksUntilTheNameIsFine)
{
    // The default name is taken beforehand, so the first offer has to be the numbered one.
    QDir(gsAppPath).mkdir(QStringLiteral("新しいフォルダ"));
    QStringList offered;
    // The first answer holds a colon, the second names a folder that exists, and the third is
    // accepted.
    std::deque<QString> typed = {QStringLiteral("a:b"), QStringLiteral("新しいフォルダ"), QStringLiteral("控え")};
    mk::frmGetFolder::nameInput() = [&](const QString&, const QString&, const QString& value) {
        offered << value;
        const QString t = typed.front();
        typed.pop_front();
        return t;
    };
    const QString got = run(gsAppPath, 0, [&](mk::frmGetFolder& p) {
        p.cmdCreate_Click();
        p.cmdOK->click();
    });
    // Each refused answer is offered again for editing: the free default first, then "a:b", then
    // the taken name. Two refusals make two message boxes.
    EXPECT_EQ(offered, (QStringList{"新しいフォルダ (2)", "a:b", "新しいフォルダ"}));
    EXPECT_EQ(ui.shown.size(), 2u);
    EXPECT_EQ(got, gsAppPath + QStringLiteral("控え"));
    EXPECT_TRUE(QFileInfo(got).isDir());
}

TEST_F(FolderPickerWindow, CancelOrAMissingStartFolder)
{
    QString shown;
    const QString got = run(gsAppPath + QStringLiteral("nowhere"), 0, [&](mk::frmGetFolder& p) {
        shown = p.path();
        p.cmdCancel->click();
    });
    EXPECT_TRUE(got.isEmpty());
    // A missing start folder falls back to gsAppPath. path() has no trailing slash, so one is
    // added for the comparison.
    EXPECT_EQ(shown + u'/', gsAppPath);
}

TEST_F(FolderPickerWindow, OpensWithTheStartFolderInSightAndTakesTheFolderTheKeysMoveTo)
{
    for (const char* name : {"a", "b", "c"})
        QDir(gsAppPath).mkdir(QString::fromLatin1(name));
    std::vector<std::uint8_t> voice(16000, 0x55);
    const auto wav = pld::makeMessageWav(voice.data(), 16000);
    // Only b gets a message file, so in message mode OK can be enabled there at the end.
    mk::test::writeBytes(gsAppPath + QStringLiteral("b/MSG_05.wav"),
                         QByteArray(reinterpret_cast<const char*>(wav.data()), int(wav.size())));
    const QString start = gsAppPath + QStringLiteral("a");
    const QString b = gsAppPath + QStringLiteral("b");
    const QString c = gsAppPath + QStringLiteral("c");
    for (int mode : {0, 1}) {
        SCOPED_TRACE(mode == 1 ? "message mode" : "plain");
        QStringList shown;
        const QString got = run(start, mode, [&](mk::frmGetFolder& p) {
            // Nothing of the tree lies over the create button or the path line.
            EXPECT_FALSE(p.dirFolder->geometry().intersects(p.cmdCreate->geometry()));
            EXPECT_LT(p.dirFolder->geometry().bottom(), p.lblFolder->geometry().top());
            auto* model = static_cast<QFileSystemModel*>(p.dirFolder->model());
            QTreeView* tree = p.dirFolder;
            // Once the folders are read, the start folder is highlighted and in sight.
            EXPECT_TRUE(mk::test::waitFor([&] {
                // QFileSystemModel reads folders in the background, so rows arrive late. Waiting
                // until b lies directly below a makes sure the arrow keys have somewhere to go.
                const QModelIndex below = tree->indexBelow(tree->currentIndex());
                return model->filePath(tree->currentIndex()) == start && model->filePath(below) == b
                    && tree->viewport()->rect().contains(tree->visualRect(tree->currentIndex()));
            })) << model->filePath(tree->currentIndex()).toStdString();

            // A click on it, then the arrow keys, as a person does.
            const QPoint at = tree->viewport()->mapTo(&p, tree->visualRect(tree->currentIndex()).center());
            // The events go to the window and not to the tree, so Qt routes them as real input.
            // The keys reach the tree only if this click gave it the focus.
            QTest::mouseClick(p.windowHandle(), Qt::LeftButton, {}, at);
            // From a, the keys lead down to b, down to c and back up to b.
            for (Qt::Key key : {Qt::Key_Down, Qt::Key_Down, Qt::Key_Up}) {
                QTest::keyClick(p.windowHandle(), key);
                shown << p.lblFolder->text();
            }
            EXPECT_EQ(p.lblFolder->toolTip(), b);
            EXPECT_TRUE(p.cmdOK->isEnabled());
            QTest::mouseClick(p.windowHandle(), Qt::LeftButton, {}, p.cmdOK->geometry().center());
        });
        EXPECT_EQ(shown, (QStringList{b, c, b}));
        EXPECT_EQ(got, b);
    }
}
