// pldtool as its users run it: exit codes and what it says.
#include "tests/TestRig.h"

#include <gtest/gtest.h>

#include <cstdio>

using namespace pldtest;

namespace {
struct ToolRun {
    int rc;
    std::string out;
};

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
    for (const auto& c : cases) {
        ToolRun r = pldtool(c.args);
        EXPECT_EQ(r.rc, c.rc) << c.args << "\n" << r.out;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << c.args << "\n" << r.out;
    }
    std::filesystem::remove_all(dir);
}
