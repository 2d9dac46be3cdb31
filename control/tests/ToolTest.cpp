// pldtool as its users run it: exit codes and what it says.
#include "tests/TestRig.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

using namespace pldtest;

namespace {
// Runs the command-line tool as a child process through a shell and judges it by its exit code and
// printed text. The first test walks a table of command lines over one shared image, so later rows
// build on what earlier rows did to it. The second sets the tool against a core in this process,
// then two shell loops against each other, all on the same image file. Each test works in its own
// temp folder and removes it as its last step.
struct ToolRun {
    int rc;
    std::string out;
};

// The shell splits args, so a path in it must hold no spaces. rc stays -1 when the shell can't be
// started or the child is ended by a signal; a real exit status lies between 0 and 255 and can't
// be mistaken for it.
ToolRun pldtool(const std::string& args)
{
    std::string cmd = std::string(PLDTOOL_PATH) + " " + args + " 2>&1";
    ToolRun r{-1, {}};
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p)
        return r;
    char buf[512];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
        r.out.append(buf, n);
    // The pipe is read to its end before pclose waits, so a child with much to say can't block on
    // a full pipe.
    int status = ::pclose(p);
    r.rc = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}
} // namespace

TEST(Tool, RefusesWhatItCannotDoAndSaysWhy)
{
    auto dir = makeTempDir();
    const std::string img = (dir / "c.img").string(), broken = (dir / "broken.img").string();
    ASSERT_EQ(pldtool("create " + img + " --chips 73").rc, 0);
    writeFile(broken, std::vector<uint8_t>(100, 0x41));
    struct Case {
        std::string args;
        int rc;
        std::string says;
    } cases[] = {
        {"create " + img + "2 --bad 5x", 2, "bad block numbers"},
        {"create " + img + "2 --firmware 1G", 2, "bad firmware version"},
        {"-i " + img + " remain", 1, "[111]"},
        {"-i " + img + " restore x --flags 1,1,1,1,1,1,1,1,1,1,1,1x", 2, "bad flag value"},
        {"-i " + img + " repair 99999999999", 2, "usage"},
        {"-i " + broken + " verify", 1, "card image: " + broken},
        {"-i " + broken + " remain", 1, "card image: " + broken},
        {"-i " + img + " format", 0, "[0]"},
        {"-i " + img + " repair 604", 2, "--force"},
        {"-i " + img + " repair 604 --force", 0, "[0]"},
        {"-i " + img + " remain", 0, "2068480 ms"},
        {"--help", 2, "610 interrupted write"},
    };
    // The order of the rows matters: the first "remain" meets a blank card and must fail with 111,
    // the last one follows format and repair. Its 2068480 ms are 1010 blocks of 2048 ms, as a
    // 16384-byte block lasts at 8 bytes per ms.
    for (const auto& c : cases) {
        ToolRun r = pldtool(c.args);
        EXPECT_EQ(r.rc, c.rc) << c.args << "\n" << r.out;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << c.args << "\n" << r.out;
    }
    std::filesystem::remove_all(dir);
}

// Two programs on one card image: one holds it for an operation, as the
// real reader is claimed, and the other is told the reader is busy; a
// message reported written is on the card afterwards.
TEST(Tool, TwoProgramsOnOneImageLoseNoMessageReportedWritten)
{
    auto dir = makeTempDir();
    const std::string img = (dir / "c.img").string(), wav = (dir / "m.wav").string();
    ASSERT_EQ(pldtool("create " + img + " --chips 73").rc, 0);
    ASSERT_EQ(pldtool("-i " + img + " format").rc, 0);
    const std::vector<uint8_t> sound(4000, 0x55);
    writeFile(wav, pld::makeMessageWav(sound.data(), uint32_t(sound.size())));

    {
        // This program holds the image between two commands of an operation.
        pld::EmulatedPld740 emu(img);
        pld::ModuleState state;
        pld::PldCore holder(emu, state);
        // Identifying opens the image and the core keeps it until pldDisconnect, so the tool
        // started next finds it held.
        ASSERT_EQ(holder.pldIdentify(), 0);
        ToolRun r = pldtool("-i " + img + " write-msg 50 " + wav);
        EXPECT_EQ(r.rc, 1) << r.out;
        EXPECT_NE(r.out.find("[100]"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("card image: the card image is in use by another program"), std::string::npos)
            << r.out;
        holder.pldDisconnect();
        r = pldtool("-i " + img + " write-msg 50 " + wav);
        EXPECT_EQ(r.rc, 0) << r.out;
        // A second connection is refused while the first holds the image,
        // and taken once it is closed.
        ASSERT_EQ(holder.pldIdentify(), 0);
        // This time both connections live in one process, so the hold has to tell connections
        // apart and not just programs.
        pld::EmulatedPld740 second(img);
        pld::ModuleState secondState;
        pld::PldCore secondCore(second, secondState);
        EXPECT_EQ(secondCore.pldIdentify(), pld::kNoResponse);
        holder.pldDisconnect();
        EXPECT_EQ(secondCore.pldIdentify(), 0);
        secondCore.pldDisconnect();
    }

    // Two writers at once, as two users' loops would run them.
    const std::string loop = "for c in $0; do " + std::string(PLDTOOL_PATH) + " -i " + img + " write-msg $c "
                             + wav + " >/dev/null 2>&1; echo \"$c $?\"; done";
    ToolRun both = {};
    {
        // With sh -c, the first word after the script becomes $0, so each loop splits its quoted
        // list into eight channel numbers. The tool's own output is dropped, which leaves only
        // "channel exit-code" lines in the pipe.
        const std::string cmd = "sh -c '" + loop + "' '1 2 3 4 5 6 7 8' & sh -c '" + loop
                                + "' '11 12 13 14 15 16 17 18' & wait";
        FILE* p = ::popen(cmd.c_str(), "r");
        ASSERT_NE(p, nullptr);
        char buf[512];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
            both.out.append(buf, n);
        ::pclose(p);
    }
    std::vector<int> written;
    std::istringstream lines(both.out);
    for (int channel, rc; lines >> channel >> rc;) {
        // Exit code 1 is accepted because a writer may meet the other loop's hold. A line "3 0"
        // puts channel 3 on the list to look for on the card.
        EXPECT_TRUE(rc == 0 || rc == 1) << both.out;
        if (rc == 0)
            written.push_back(channel);
    }
    // Without at least one success the loop over the written channels would check nothing.
    EXPECT_FALSE(written.empty()) << both.out;
    // A new connection with a new state, so the answers come from the image and not from the
    // earlier cores.
    pld::EmulatedPld740 emu(img);
    pld::ModuleState state;
    pld::PldCore core(emu, state);
    EXPECT_EQ(core.pldGetCardError(), 0);
    for (int channel : written)
        EXPECT_GT(core.pldGetMessageTime(channel), 0) << "channel " << channel << " was reported written\n"
                                                      << both.out;
    EXPECT_GT(core.pldGetMessageTime(50), 0);
    std::filesystem::remove_all(dir);
}
