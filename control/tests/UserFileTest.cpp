// Files a user names or a folder holds: only a regular file is used, and a
// FIFO is never waited on, by the card operations or by pldtool.
#include "common/testing/Watchdog.h"
#include "core/FileIo.h"
#include "core/ResultCodes.h"
#include "sound/RiffReader.h"
#include "tests/TestRig.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <sys/stat.h>
#include <sys/wait.h>

using namespace pld;
using namespace pldtest;

namespace {
// Puts FIFOs where the card operations, the sound file reader, the CSV writer and the command-line
// tool expect regular files, and checks that each refuses with its error. Opening a FIFO for
// reading normally blocks until a writer appears, and none does here, so every case runs under a
// watchdog. The helper returns the exit code, or -1 when there is none, with both output streams
// joined.
std::pair<int, std::string> pldtool(const std::string& args)
{
    const std::string cmd = std::string(PLDTOOL_PATH) + " " + args + " 2>&1";
    std::string out;
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p)
        return {-1, out};
    char buf[512];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    const int status = ::pclose(p);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}
} // namespace

TEST(UserFiles, AFifoIsNoFileToReadAndNothingWaitsOnIt)
{
    Rig rig;
    // A formatted card, so that the errors below come from the file and not from a blank card.
    ASSERT_EQ(rig.core->pldFormat(), 0);
    // EXPECT and not ASSERT, since gtest's ASSERT macros can't be used in a function that returns
    // a value.
    auto fifo = [&](const std::string& name) {
        const std::string p = rig.path(name);
        EXPECT_EQ(::mkfifo(p.c_str(), 0644), 0) << p;
        return p;
    };
    const std::string wav = fifo("MSG_05.wav"), hex = fifo("update.hex"), card = fifo("CardData.pld");
    const std::string csv = rig.path("total.csv");
    // The CSV writer uses the destination's name plus ".part" as its temp file, so the FIFO waits
    // there.
    fifo("total.csv.part");
    struct Case {
        const char* name;
        std::function<void()> run;
    } cases[] = {
        {"message file", [&] { EXPECT_EQ(rig.core->pldWriteMessage(5, wav), kFileFormat); }},
        {"program image", [&] { EXPECT_EQ(rig.core->pldWriteMessage(96, hex), kFileFormat); }},
        {"card data file", [&] { EXPECT_NE(rig.core->pldWriteCardData(card, CardBlockFlags{}, false), kDone); }},
        {"sound file opened for playing", [&] {
             const mk::sound::FileSource file(wav);
             EXPECT_FALSE(file.ok());
             EXPECT_EQ(file.error(), EINVAL);
         }},
        {"temp file of a CSV destination",
         [&] { EXPECT_EQ(writeFileReplacing(csv, std::vector<uint8_t>(10, 'x')), kFileCreate); }},
        {"pldtool write-msg", [&] {
             const auto [rc, out] = pldtool("-i " + rig.image + " write-msg 5 " + wav);
             EXPECT_EQ(rc, 1) << out;
             EXPECT_NE(out.find("write-msg: [306]"), std::string::npos) << out;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const mk::test::Watchdog watchdog(std::string("a FIFO as the ") + c.name);
        c.run();
    }
    // What was there is left as it was.
    struct stat st {};
    // The FIFO must be neither replaced nor deleted, no CSV may appear, and channel 5 must still
    // be empty after the two refused writes.
    ASSERT_EQ(::stat((csv + ".part").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_NE(::stat(csv.c_str(), &st), 0);
    EXPECT_EQ(rig.core->pldGetMessageTime(5), 0);
}
