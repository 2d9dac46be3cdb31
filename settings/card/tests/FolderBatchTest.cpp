// The repair of a folder whose commit was cut short: the list it finds is
// read from a user's folder, so only a whole list of plain names is carried
// out, and a folder without one is left alone.
#include "card/FolderBatch.h"
#include "card/tests/CardFixture.h"

#include <QDir>
#include <QTemporaryDir>

#include <sys/stat.h>

using mk::card::FolderBatch;

namespace {

QStringList entries(const QString& folder)
{
    QStringList out;
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System))
        out << name + u'=' + (QFileInfo(folder + name).isFile() ? QString::fromUtf8(mk::test::readBytes(folder + name)) : QStringLiteral("?"));
    return out;
}

} // namespace

TEST(FolderBatchRepair, CarriesOutOnlyAWholeListOfNamesInTheFolder)
{
    struct Case {
        const char* name;
        QByteArray list;
        QStringList left;
    };
    // A list refused changes nothing but the staging files, which go.
    const QStringList refused{"MSG_01.wav=new 1", "MSG_02.wav=old 2", "MSG_03.wav=old 3"};
    const Case cases[] = {
        {"cut short after one rename", "put MSG_01.wav\nput MSG_02.wav\ndel MSG_03.wav\nend\n",
         {"MSG_01.wav=new 1", "MSG_02.wav=new 2"}},
        {"cut short while it was written", "put MSG_01.wav\nput MSG_02.wav\ndel MS", refused},
        {"a name outside the folder", "put MSG_02.wav\ndel ../keep.txt\nend\n", refused},
        {"an unknown line", "put MSG_02.wav\nmove MSG_03.wav\nend\n", refused},
        {"no list: nothing is touched", {}, QStringList{".part-MSG_02.wav=new 2"} + refused},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir top;
        const QString folder = top.path() + QStringLiteral("/set/");
        QDir().mkpath(folder);
        mk::test::writeBytes(top.path() + QStringLiteral("/keep.txt"), "mine");
        // The first rename was made before the cut, the second not.
        mk::test::writeBytes(folder + QStringLiteral("MSG_01.wav"), "new 1");
        mk::test::writeBytes(folder + FolderBatch::stagingName(QStringLiteral("MSG_02.wav")), "new 2");
        mk::test::writeBytes(folder + QStringLiteral("MSG_02.wav"), "old 2");
        mk::test::writeBytes(folder + QStringLiteral("MSG_03.wav"), "old 3");
        if (!c.list.isEmpty())
            mk::test::writeBytes(folder + FolderBatch::listName(), c.list);
        FolderBatch::repair(folder);
        EXPECT_EQ(entries(folder), c.left);
        EXPECT_EQ(mk::test::readBytes(top.path() + QStringLiteral("/keep.txt")), "mine");
    }

    // A list that is a FIFO is not waited on.
    QTemporaryDir top;
    const QString folder = top.path() + u'/';
    ASSERT_EQ(::mkfifo(QFile::encodeName(folder + FolderBatch::listName()).constData(), 0600), 0);
    mk::test::writeBytes(folder + FolderBatch::stagingName(QStringLiteral("MSG_02.wav")), "new 2");
    mk::test::writeBytes(folder + QStringLiteral("MSG_02.wav"), "old 2");
    FolderBatch::repair(folder);
    EXPECT_EQ(entries(folder), (QStringList{FolderBatch::listName() + QStringLiteral("=?"), "MSG_02.wav=old 2"}));
}
