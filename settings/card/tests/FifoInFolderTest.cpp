// A FIFO among the files of a folder or named as a card data file: it is no
// message and no card data, and the card screen never waits on it.
#include "card/tests/CardFixture.h"
#include "card/CardImageReader.h"
#include "card/CardInfo.h"
#include "card/FolderPicker.h"
#include "common/testing/Watchdog.h"

#include <QDir>

#include <functional>
#include <sys/stat.h>

using namespace mk::card;

namespace {
struct FifoInFolder : mk::test::CardFixture {};
}

TEST_F(FifoInFolder, IsNoMessageNorCardDataAndNothingWaits)
{
    const QString folder = gsAppPath + QStringLiteral("voices/");
    QDir().mkpath(folder);
    const QString message = folder + QStringLiteral("MSG_05.wav"), card = folder + QStringLiteral("CardData.pld");
    for (const QString& p : {message, card})
        ASSERT_EQ(::mkfifo(QFile::encodeName(p).constData(), 0644), 0);
    struct Case {
        const char* name;
        std::function<void()> run;
    } cases[] = {
        {"message in the folder picker's list", [&] {
             const FolderMessages list = folderMessages(folder);
             ASSERT_GT(list.rows.size(), 4u);
             EXPECT_EQ(list.rows[4].ms, 0);
             EXPECT_TRUE(list.rows[4].path.isEmpty());
         }},
        {"card data file read into the settings",
         [&] { EXPECT_EQ(pfnlLoadCardData(card, true, true, true, true), kCardFileOpen); }},
        {"card data file shown as card information", [&] {
             EXPECT_EQ(cardInfoBytes(card).size(), qsizetype(pld::kCardDataFileSize));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const mk::test::Watchdog watchdog(std::string("a FIFO as the ") + c.name);
        c.run();
    }
}
