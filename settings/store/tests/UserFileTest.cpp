// Files a user names: only a regular file is opened, and a FIFO is never
// waited on (the window would stop painting until some program opened it).
#include "common/testing/Watchdog.h"
#include "store/FileHelpers.h"
#include "store/Globals.h"
#include "store/ProjectFile.h"
#include "store/ProjectHeader.h"
#include "store/testing/ScriptedUiPort.h"
#include "store/WaveFile.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>

// Nothing ever opens these FIFOs for writing, so an ordinary blocking open for reading would hang
// here.
TEST(UserFiles, AFifoIsNoFileAndNothingWaitsOnIt)
{
    gsbResetGlobals();
    mk::ScriptedUiPort ui;
    QTemporaryDir tmp;
    auto fifo = [&](const QString& name) {
        const QString p = tmp.path() + u'/' + name;
        // EXPECT rather than ASSERT, because a fatal assertion returns without a value and this
        // lambda must return the path.
        EXPECT_EQ(::mkfifo(QFile::encodeName(p).constData(), 0644), 0);
        return p;
    };
    const QString wav = fifo(QStringLiteral("MSG_01.wav")), project = fifo(QStringLiteral("a.mkp"));
    struct Case {
        const char* name;
        std::function<void()> run;
    } cases[] = {
        {"message file's length", [&] { EXPECT_LE(gfnlGetWaveLength(wav), 0); }},
        {"project file's header", [&] { EXPECT_NE(gfniCheckFile(project), mk::fcOk); }},
        {"project or line file read", [&] {
             // A value in the result stands for the refusal here.
             EXPECT_TRUE(mk::extractProjectPayload(project, tmp.path() + QStringLiteral("/t.db")).has_value());
         }},
        {"file opened for reading", [&] {
             QFile f(wav);
             QString why;
             EXPECT_FALSE(mk::openRegularFile(f, &why));
             EXPECT_EQ(why, QStringLiteral("通常のファイルではありません。"));
             // A folder exists but is no regular file either. This call also shows that the reason
             // argument may be left out.
             QFile folder(tmp.path());
             EXPECT_FALSE(mk::openRegularFile(folder));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Made anew in each round, so that it covers one case and carries the name of the call
        // that hangs.
        const mk::test::Watchdog watchdog(std::string("a FIFO as the ") + c.name);
        c.run();
    }
    // A regular file opens as before.
    const QString plain = tmp.path() + QStringLiteral("/plain.txt");
    {
        // The inner block destroys out, which flushes and closes the file before it is read back.
        QFile out(plain);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("abc");
    }
    QFile in(plain);
    ASSERT_TRUE(mk::openRegularFile(in));
    EXPECT_EQ(in.readAll(), QByteArray("abc"));
}
