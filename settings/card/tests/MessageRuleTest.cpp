// One rule for a message the unit plays: a WAV file the folder list shows
// with a length is one the card write and pldtool take, and one the list
// hides is refused by both.
#include "card/tests/CardFixture.h"
#include "card/FolderPicker.h"
#include "core/EmulatedPld740.h"
#include "core/PldCore.h"
#include "core/ResultCodes.h"
#include "store/WaveFile.h"
#include "store/testing/WavBuilder.h"

#include <QDir>

#include <cstdio>
#include <sys/wait.h>

using namespace mk::card;

namespace {

using mk::test::Wav;

// Runs the tool through the shell and appends what it prints, errors included, to `out`, which the
// caller must pass in empty. The paths stand in single quotes, so they may hold spaces but no
// single quote. Returns the exit code, or -1 when the pipe can't be opened or the command did not
// exit normally; -1 matches neither code the test expects.
int pldtoolWrite(const std::string& image, const std::string& file, std::string& out)
{
    const std::string cmd = std::string(PLDTOOL_PATH) + " -i '" + image + "' write-msg 5 '" + file + "' 2>&1";
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p)
        return -1;
    char buf[512];
    size_t n;
    // Read to the end before closing: closing the pipe early could kill the tool in the middle of
    // its output.
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    const int status = ::pclose(p);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct MessageRule : mk::test::CardFixture {};

} // namespace

TEST_F(MessageRule, TheListTheLengthTheWriteAndPldtoolAgree)
{
    Wav junkChunks = Wav().fmt().fact(40000);
    // Room for 200,000 chunk headers of 8 bytes, 1,600,000 in all, and for the other chunks, so
    // that the loop does not keep growing the buffer.
    junkChunks.body.reserve(200000 * 8 + 50000);
    for (int i = 0; i < 200000; ++i)
        junkChunks.header("junk", 0);
    junkChunks.data(40000);
    // The wrapping size is 0xFFFFFFF8: with the 8 bytes of its header it comes to 0 in 32 bits, so
    // a walk that adds them so would never move on. The 70000 bytes of "LIST" push fact beyond the
    // first 65536, and the chopped file ends 10 bytes before its data chunk says it does.
    struct Shape {
        const char* name;
        QByteArray bytes;
        long samples;   // the length the list shows; 0: not a message
    } shapes[] = {
        {"five seconds", Wav().fmt().fact(40000).data(40000).bytes(), 40000},
        {"a chunk between fmt and fact", Wav().fmt().chunk("LIST", "abc").fact(16).data(16).bytes(), 16},
        {"data before fact", Wav().fmt().data(16).fact(16).bytes(), 16},
        {"a chunk size that wraps", Wav().fmt().fact(40000).header("junk", 0xFFFFFFF8u).data(40000).bytes(), 0},
        {"200,000 junk chunks between fact and data", junkChunks.bytes(), 0},
        {"fact count 0", Wav().fmt().fact(0).data(40000).bytes(), 0},
        {"fact count 0xFFFFFFFF", Wav().fmt().fact(0xFFFFFFFFu).data(40000).bytes(), 0},
        {"no fact", Wav().fmt().data(40000).bytes(), 0},
        {"fact past the first 65536 bytes",
         Wav().fmt().chunk("LIST", QByteArray(70000, 'x')).fact(16).data(16).bytes(), 0},
        {"data cut short", Wav().fmt().fact(40000).data(40000).bytes().chopped(10), 0},
    };

    const QString folder = gsAppPath + QStringLiteral("voices/");
    QDir().mkpath(folder);
    const std::string image = (gsAppPath + QStringLiteral("card.img")).toStdString();
    ASSERT_TRUE(pld::CardImage::create(image, 0x73, 0xFF, {}, 0x0123));
    // The core works on the reader and the state, so both are declared before it and destroyed
    // after it. pldtool later opens the same image by its path.
    pld::EmulatedPld740 reader(image);
    pld::ModuleState state;
    pld::PldCore core(reader, state);
    ASSERT_EQ(core.pldFormat(), 0);

    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.name);
        // Each shape overwrites the same file, so row 4 of the list and message 5 on the card
        // always stand for the current shape.
        const QString file = folder + QStringLiteral("MSG_05.wav");
        mk::test::writeBytes(file, shape.bytes);
        const bool valid = shape.samples > 0;

        const long length = gfnlGetWaveLength(file);
        // A negative result counts as no length, like 0.
        EXPECT_EQ(length > 0 ? length : 0, shape.samples);
        const FolderMessages list = folderMessages(folder);
        ASSERT_FALSE(list.rows.empty());
        // 8 samples make a millisecond: 40000 give 5000 ms, 16 give 2, and a refused file 0.
        EXPECT_EQ(list.rows[4].ms, std::int32_t(shape.samples / 8));

        const std::int32_t written = core.pldWriteMessage(5, file.toStdString());
        EXPECT_EQ(written, valid ? 0 : std::int32_t(pld::kFileFormat));
        if (valid) {
            EXPECT_GT(core.pldGetMessageTime(5), 0);
            EXPECT_EQ(core.pldWriteMessage(5, std::string()), 0);   // erased for the next shape
        }
        // Fresh for every shape, or an earlier shape's result code could satisfy the search below.
        std::string said;
        const int rc = pldtoolWrite(image, file.toStdString(), said);
        EXPECT_EQ(rc, valid ? 0 : 1) << said;
        // The printed code is checked besides the exit code, since an exit code of 1 alone does
        // not tell why the file was refused.
        EXPECT_NE(said.find(valid ? "[0]" : "[306]"), std::string::npos) << said;
    }
}
