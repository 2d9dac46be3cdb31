// The one rule for the folder of message files that the card screen and the
// message editor start in.
#include "store/MessageFolder.h"

#include "store/Globals.h"
#include "store/ProjectFile.h"
#include "shell/tests/TestFolder.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

// No working database is opened here: the rule needs only gsAppPath and folders that exist or do
// not.
struct MessageFolderTest : ::testing::Test {
    mk::test::DataFolder folder{false};
    void SetUp() override
    {
        gsbResetGlobals();
        gsAppPath = folder.path;
    }
    void TearDown() override { gsbResetGlobals(); }
};

TEST_F(MessageFolderTest, LastChoiceThenTheSetsFolderThenTheSamples)
{
    QDir(gsAppPath).mkpath(QStringLiteral("voices"));
    const QString voices = gsAppPath + QStringLiteral("voices/");
    const QString project = voices + QStringLiteral("set.mkp");
    folder.touch(QStringLiteral("voices/set.mkp"));
    const QString gone = gsAppPath + QStringLiteral("gone/");
    const QString samples = gsAppPath + QStringLiteral("音声サンプル/");
    struct Case {
        const char* what;
        QString last, tag;
        bool samplesExist;
        QString expected;
    };
    // A folder chosen last wins while it exists, and comes back with a closing slash even when
    // given without one, as chopped(1) does. Next comes the folder of a saved set whose file is
    // there. The samples are taken only for a set still named kNewFileName; every other case here
    // ends at gsAppPath.
    const std::vector<Case> cases = {
        {"the folder chosen last", voices.chopped(1), mk::kNewFileName, true, voices},
        {"a chosen folder that has gone", gone, mk::kNewFileName, true, samples},
        {"a new set without samples", {}, mk::kNewFileName, false, gsAppPath},
        {"a saved set", gone, project, true, voices},
        {"a saved set whose file has gone", {}, gsAppPath + QStringLiteral("nowhere/x.mkp"), true, gsAppPath},
        // Sets that are no file take the data folder, whatever folder the
        // program was started in holds.
        {"a restored set", {}, mk::kRestoredFileName, true, gsAppPath},
        {"a set read from a card", {}, mk::kCardFileName, true, gsAppPath},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The samples folder is made or removed for every case, because the cases share one data
        // folder: the third removes it and the fourth needs it again.
        if (c.samplesExist)
            QDir(gsAppPath).mkpath(QStringLiteral("音声サンプル"));
        else
            QDir(samples).removeRecursively();
        EXPECT_EQ(mk::chooseMessageFolder(c.last, c.tag), c.expected);
    }
}

TEST_F(MessageFolderTest, TheFolderChosenLastIsForgottenByTheReset)
{
    QDir(gsAppPath).mkpath(QStringLiteral("voices"));
    // lastMessageFolder returns a reference to state that outlives a single test, so the reset has
    // to empty it or the choice would reach the next test.
    mk::lastMessageFolder() = gsAppPath + QStringLiteral("voices");
    gsbResetGlobals();
    EXPECT_TRUE(mk::lastMessageFolder().isEmpty());
}

} // namespace
