// Where the real reader's id comes from, what pldtool writes for it, and
// which USB interfaces count as a reader.
#include "core/ReaderConfig.h"
#include "core/ReaderList.h"
#include "tests/TestRig.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

using namespace pld;
using namespace pldtest;

namespace {

std::string readText(const std::filesystem::path& p)
{
    std::ifstream in(p);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void writeText(const std::filesystem::path& p, const std::string& text)
{
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p) << text;
}

// The environment of one test, put back afterwards.
class ReaderEnv : public ::testing::Test {
protected:
    std::filesystem::path dir = makeTempDir();
    std::filesystem::path userFile = dir / "config" / "MK586ENL" / "reader.conf";
    std::filesystem::path machineFile = dir / "xdg" / "MK586ENL" / "reader.conf";

    void SetUp() override
    {
        for (const char* name : {"PLD740_USB_ID", "XDG_CONFIG_HOME", "XDG_CONFIG_DIRS", "HOME"}) {
            const char* v = std::getenv(name);
            saved_.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
        }
        ::unsetenv("PLD740_USB_ID");
        ::setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
        ::setenv("XDG_CONFIG_DIRS", ((dir / "none").string() + ":" + (dir / "xdg").string()).c_str(), 1);
        ::setenv("HOME", (dir / "home").c_str(), 1);
    }
    void TearDown() override
    {
        for (const auto& [name, value] : saved_)
            value ? ::setenv(name.c_str(), value->c_str(), 1) : ::unsetenv(name.c_str());
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    // pldtool with this test's environment; output and exit code.
    std::pair<int, std::string> pldtool(const std::string& args)
    {
        std::string cmd = std::string(PLDTOOL_PATH) + " " + args + " 2>&1";
        FILE* p = ::popen(cmd.c_str(), "r");
        std::string out;
        char buf[512];
        size_t n;
        while (p && (n = std::fread(buf, 1, sizeof buf, p)) > 0)
            out.append(buf, n);
        const int status = p ? ::pclose(p) : -1;
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

} // namespace

TEST_F(ReaderEnv, TheReaderFileIsReadAsWrittenAndMalformedLinesGiveNothing)
{
    struct Case {
        std::string text;
        std::optional<UsbId> id;
    } cases[] = {
        {"usb-id=1a2b:3C4d\n", UsbId{0x1a2b, 0x3c4d}},
        {"# comment\n\n  usb-id = 0001:ffff  \r\n", UsbId{0x0001, 0xffff}},
        {"other=1\nusb-id=abcd:0123", UsbId{0xabcd, 0x0123}},
        {"usb-id=1a2b3c4d\n", std::nullopt},
        {"usb-id=1a2b:3c4\n", std::nullopt},
        {"usb-id=1a2g:3c4d\n", std::nullopt},
        {"#usb-id=1a2b:3c4d\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        writeText(userFile, c.text);
        EXPECT_EQ(readReaderConfig(userFile.string()), c.id) << c.text;
    }
    EXPECT_EQ(readReaderConfig((dir / "missing.conf").string()), std::nullopt);
}

TEST_F(ReaderEnv, EnvironmentOverridesTheUserFileWhichOverridesTheMachineFile)
{
    EXPECT_EQ(readerUsbId(), std::nullopt);
    writeText(machineFile, "usb-id=1111:2222\n");
    EXPECT_EQ(readerUsbId(), (UsbId{0x1111, 0x2222}));
    writeText(userFile, "usb-id=3333:4444\n");
    EXPECT_EQ(readerUsbId(), (UsbId{0x3333, 0x4444}));
    ::setenv("PLD740_USB_ID", "5555:6666", 1);
    EXPECT_EQ(readerUsbId(), (UsbId{0x5555, 0x6666}));
    // A set but malformed override is not silently replaced by the file.
    ::setenv("PLD740_USB_ID", "nonsense", 1);
    EXPECT_EQ(readerUsbId(), std::nullopt);
    // XDG asks to ignore a relative XDG_CONFIG_HOME: HOME/.config it is.
    ::unsetenv("PLD740_USB_ID");
    ::setenv("XDG_CONFIG_HOME", "relative/config", 1);
    EXPECT_EQ(readerConfigPath(), (dir / "home" / ".config" / "MK586ENL" / "reader.conf").string());
    EXPECT_EQ(readerUsbId(), (UsbId{0x1111, 0x2222}));
}

TEST_F(ReaderEnv, PldtoolWritesTheChosenIdAndTheUdevRuleForIt)
{
    auto [rc, out] = pldtool("set-reader 0A1b:2C3d");
    ASSERT_EQ(rc, 0) << out;
    EXPECT_NE(out.find(userFile.string()), std::string::npos) << out;
    EXPECT_EQ(readReaderConfig(userFile.string()), (UsbId{0x0a1b, 0x2c3d}));
    struct stat st {};
    ASSERT_EQ(::stat(userFile.parent_path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // The rule takes the configured id unless one is given.
    std::tie(rc, out) = pldtool("udev-rule");
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(out, udevRule(UsbId{0x0a1b, 0x2c3d}));
    EXPECT_NE(out.find("ATTR{idVendor}==\"0a1b\", ATTR{idProduct}==\"2c3d\", TAG+=\"uaccess\""),
              std::string::npos)
        << out;
    const std::filesystem::path rules = dir / "70-pld740.rules";
    std::tie(rc, out) = pldtool("udev-rule 1234:abcd --install " + rules.string());
    EXPECT_EQ(rc, 0) << out;
    EXPECT_EQ(readText(rules), udevRule(UsbId{0x1234, 0xabcd}));

    struct Refusal {
        std::string args;
        int rc;
        std::string says;
    } refusals[] = {
        {"set-reader 12345678", 2, "not a USB id"},
        {"udev-rule zz:yy", 2, "usage"},
        {"udev-rule 1234:abcd --install " + (dir / "no" / "such" / "x.rules").string(), 1, "cannot write"},
    };
    for (const Refusal& r : refusals) {
        std::tie(rc, out) = pldtool(r.args);
        EXPECT_EQ(rc, r.rc) << r.args << "\n" << out;
        EXPECT_NE(out.find(r.says), std::string::npos) << r.args << "\n" << out;
    }
    EXPECT_EQ(readReaderConfig(userFile.string()), (UsbId{0x0a1b, 0x2c3d}));
}

TEST(ReaderShape, AVendorInterfaceWithOneBulkEndpointEachWay)
{
    const EndpointInfo bulkOut{0x01, 0x02}, bulkIn{0x82, 0x02}, intIn{0x83, 0x03}, bulkOut2{0x03, 0x02};
    struct Case {
        uint8_t cls;
        std::vector<EndpointInfo> eps;
        bool reader;
    } cases[] = {
        {0xFF, {bulkOut, bulkIn}, true},
        {0xFF, {bulkIn, bulkOut, intIn}, true},   // a status endpoint beside the pipes
        {0x08, {bulkOut, bulkIn}, false},         // mass storage
        {0xFF, {bulkOut}, false},
        {0xFF, {bulkOut, bulkOut2, bulkIn}, false},
        {0xFF, {intIn, bulkOut}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(looksLikeReader(c.cls, c.eps), c.reader) << int(c.cls) << " " << c.eps.size();
}
