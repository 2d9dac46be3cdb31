/*
 * Checks how project files and card images are recognised, and how a save marks its file as
 * complete. gsbWriteFileHeader first writes a header with the code "ERROR!", the database follows
 * at byte 48, and gsbSetFileCode puts in the real code once the copy is in place. Until then
 * gfniCheckFile answers 4, so an interrupted save is not taken for a project. The other tests
 * build headers in memory, write them to a scratch folder and compare the result code, where 0
 * means accepted.
 */
#include "store/ErrorReport.h"
#include "store/Globals.h"
#include "store/ProjectHeader.h"
#include "store/testing/ScriptedUiPort.h"
#include "store/Clock.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Code at bytes 0 to 7, kind at 8 to 11, version at 12 to 14, the rest zero. Each field is padded
// with blanks and cut to its width, so the replacements never shift what follows: "ERROR!" is
// stored with two trailing blanks.
QByteArray header(const char* code, const char* kind = "DATA", const char* version = "099")
{
    QByteArray h(48, '\0');
    h.replace(0, 8, QByteArray(code).leftJustified(8, ' ', true));
    h.replace(8, 4, QByteArray(kind).leftJustified(4, ' ', true));
    h.replace(12, 3, QByteArray(version).leftJustified(3, ' ', true));
    return h;
}

// A card image file as the check expects it: the header, "SCHEDUL" at 22521
// and the check byte (the code's first letter) at 30.
QByteArray cardImage(const char* code = "MKENLCRD", char sum = 'M', const char* schedule = "SCHEDUL")
{
    QByteArray b = header(code);
    // Must precede the replacement at 22521, which lies far beyond the 48 header bytes.
    b.resize(36352, '\0');
    b[30] = sum;
    // Any replacement text has to be seven characters long, or the image would change its size.
    b.replace(22521, 7, schedule);
    return b;
}

struct ProjectHeaderTest : ::testing::Test {
    QTemporaryDir tmp;
    mk::ScriptedUiPort ui;
    void SetUp() override
    {
        gsbResetGlobals();
        mk::setTerminator([] { throw mk::ProgramTerminated(); });
    }
    void TearDown() override
    {
        mk::setTerminator(nullptr);
        // Undone here rather than in the test that sets the clock, so a failed ASSERT there cannot
        // leave the time frozen for later tests.
        mk::Clock::setSystem();
    }
    // The file is closed when f goes out of scope, so the bytes are written out before the caller
    // uses the returned path.
    QString put(const QString& name, const QByteArray& bytes)
    {
        const QString p = tmp.path() + "/" + name;
        QFile f(p);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        return p;
    }
};

TEST_F(ProjectHeaderTest, CheckTable)
{
    QByteArray sound42 = header("MKENL-PC").left(42);
    struct Case {
        const char* name;
        QString file;
        QByteArray bytes;
        int code;
    } cases[] = {
        {"sound project, database behind", "a.mkp", header("MKENL-PC") + "SQLite format 3", 0},
        {"42 bytes with a sound header", "b.mkp", sound42, 0},
        {"41 bytes", "c.mkp", sound42.left(41), 3},
        {"empty", "d.mkp", {}, 3},
        {"save interrupted", "e.mkp", header("ERROR!"), 4},
        {"capital extension", "F.MKP", header("MKENL-PC"), 0},
        {"card code in a project", "g.mkp", header("MKENLCRD"), 4},
        {"wrong kind, version not looked at", "h.mkp", header("MKENL-PC", "DATB", "100"), 6},
        {"wrong version", "i.mkp", header("MKENL-PC", "DATA", "098"), 13},
        {"other extension, contents not tested", "j.dat", header("MKENL-PC"), 12},
        {"no extension", "k", header("MKENL-PC"), 12},
        {"sound card image", "l.mkc", cardImage(), 0},
        {"card image under 50 bytes", "m.mkc", cardImage().left(49), 7},
        {"card image of 50 bytes has no SCHEDUL", "n.mkc", cardImage().left(50), 11},
        {"card image with project code", "o.mkc", cardImage("MKENL-PC"), 8},
        {"card image with wrong check byte", "p.mkc", cardImage("MKENLCRD", 'X'), 2},
        {"card image without SCHEDUL", "q.mkc", cardImage("MKENLCRD", 'M', "SCHEDUX"), 11},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(gfniCheckFile(put(c.file, c.bytes)), c.code);
    }
    EXPECT_TRUE(ui.shown.empty());  // outside debug mode nothing is shown
}

TEST_F(ProjectHeaderTest, UnusableFilesGiveOne)
{
    const QString ro = put("ro.mkp", header("MKENL-PC"));
    ASSERT_EQ(::chmod(QFile::encodeName(ro).constData(), 0444), 0);
    EXPECT_EQ(gfniCheckFile(ro), 1);  // also for root, who could write it

    EXPECT_EQ(gfniCheckFile(tmp.path() + "/missing.mkp"), 1);
    QDir(tmp.path()).mkdir("folder.mkp");
    EXPECT_EQ(gfniCheckFile(tmp.path() + "/folder.mkp"), 1);

    const QString target = put("real.mkp", header("MKENL-PC"));
    const QString link = tmp.path() + "/link.mkp";
    // The link itself is refused, although the file it points to is accepted.
    ASSERT_TRUE(QFile::link(target, link));
    EXPECT_EQ(gfniCheckFile(link), 1);
    EXPECT_EQ(gfniCheckFile(target), 0);
}

TEST_F(ProjectHeaderTest, DebugModeNamesTheReason)
{
    gfDebug = true;
    gfniCheckFile(put("v.mkp", header("MKENL-PC", "DATA", "100")));
    // 20 bytes are reported as 14 because the size is shown in hexadecimal.
    gfniCheckFile(put("s.mkp", QByteArray(20, 'x')));
    // A byte above 7F has to appear as A0h, without sign extension. The expected 4Dh is the letter
    // M.
    gfniCheckFile(put("w.mkc", cardImage("MKENLCRD", char(0xA0))));
    // The file is empty as well, yet the extension is what gets reported.
    gfniCheckFile(put("x.txt", {}));
    ASSERT_EQ(ui.shown.size(), 4u);
    EXPECT_EQ(ui.shown[0].text, QStringLiteral("エラー！\nファイルエラー！\tバージョン（100）が一致しない。"));
    EXPECT_EQ(ui.shown[1].text, QStringLiteral("エラー！\nファイルエラー！\tファイルサイズ（14）が小さい。"));
    EXPECT_EQ(ui.shown[2].text, QStringLiteral("エラー！\nファイルエラー！\tサム値（取得：A0h 計算：4Dh）が一致しない。"));
    EXPECT_EQ(ui.shown[3].text, QStringLiteral("エラー！\nファイルエラー！\t拡張子（txt）が一致しない。"));
    ui.shown.clear();
    gfniCheckFile(put("ok.mkp", header("MKENL-PC")));
    EXPECT_TRUE(ui.shown.empty());
}

TEST_F(ProjectHeaderTest, BcdBytes)
{
    EXPECT_EQ(gfnbGetBcd(5), 0x05);
    // Tens go in the high half of the byte and units in the low: 59 becomes 5 * 16 + 9 = 0x59.
    EXPECT_EQ(gfnbGetBcd(59), 0x59);
    EXPECT_EQ(gfnbGetBcd(37), 0x37);
    EXPECT_EQ(gfnbGetBcd(0), 0x00);
}

TEST_F(ProjectHeaderTest, SaveFlowWritesHeaderThenStampsTheCode)
{
    mk::Clock::setFixed(QDateTime(QDate(2026, 3, 9), QTime(14, 5, 59)));
    const QString temp = tmp.path() + "/temp.tmp";
    {
        QFile f(temp);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(gsbWriteFileHeader(f));
        // The database part starts right behind the header; the explicit seek makes this
        // independent of where the header writer left the position.
        f.seek(48);
        f.write("SQLite format 3");
    }
    const QString target = tmp.path() + "/Save.mkp";
    ASSERT_TRUE(QFile::copy(temp, target));
    EXPECT_EQ(gfniCheckFile(target), 4);  // "ERROR!  " until stamped

    QFile f(target);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray h = f.read(48);
    f.close();
    QByteArray expected = header("ERROR!");
    // Nine bytes from 31 on: the year as one digit per byte (2, 0, 2, 6), then month, day, hour,
    // minute and second in BCD. The length is given because the second byte is zero and would
    // otherwise end the string.
    expected.replace(31, 9, QByteArray("\x02\x00\x02\x06\x03\x09\x14\x05\x59", 9));
    EXPECT_EQ(h.toHex(' '), expected.toHex(' '));

    ASSERT_TRUE(gsbSetFileCode(target));
    EXPECT_EQ(gfniCheckFile(target), 0);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.read(8), "MKENL-PC");
    // The first read took bytes 0 to 7, so this one covers 8 to 30, and index 22 is byte 30.
    EXPECT_EQ(f.read(23).at(22), '\0');  // no check byte in a project file
}

TEST_F(ProjectHeaderTest, StampingByExtension)
{
    // Starts with neither code nor check byte, so stamping has to supply both before the check can
    // give 0.
    const QString card = put("c.mkc", cardImage("ERROR!", '\0'));
    ASSERT_TRUE(gsbSetFileCode(card));
    EXPECT_EQ(gfniCheckFile(card), 0);
    QFile f(card);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray h = f.read(31);
    EXPECT_EQ(h.left(8), "MKENLCRD");
    EXPECT_EQ(h.at(30), 'M');
    EXPECT_EQ(gfnbGetCheckSum(f), 'M');
    // Reading 31 bytes left the position at 31, and computing the check byte must not move it for
    // the caller.
    EXPECT_EQ(f.pos(), 31);  // position kept

    const QString other = put("o.bin", header("ERROR!"));
    ASSERT_TRUE(gsbSetFileCode(other));
    QFile g(other);
    ASSERT_TRUE(g.open(QIODevice::ReadOnly));
    // An extension that is neither project nor card gets eight blanks as its code, and stamping
    // still reports success.
    EXPECT_EQ(g.read(8), "        ");

    // A file that does not exist counts as success too, and must not be created by the attempt.
    EXPECT_TRUE(gsbSetFileCode(tmp.path() + "/absent.mkp"));
    EXPECT_FALSE(QFile::exists(tmp.path() + "/absent.mkp"));
}

} // namespace
