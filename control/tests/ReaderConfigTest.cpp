// Where the real reader's id comes from, what pldtool writes for it, and
// which USB interfaces count as a reader.
#include "core/ReaderConfig.h"
#include "core/ReaderList.h"
#include "tests/TestRig.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <fcntl.h>
#include <functional>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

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

// Makes the parent folders first and replaces what was in the file. The stream is a temporary,
// closed at the end of its statement, so the text is in place before the next reader opens the
// file.
void writeText(const std::filesystem::path& p, const std::string& text)
{
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p) << text;
}

// A configuration made for a test, and what is said about it.
struct Shape {
    const char* name;
    std::function<void()> make;
    std::string text;
};

// The environment of one test, put back afterwards.
class ReaderEnv : public ::testing::Test {
protected:
    // Must stay above the two paths: members are initialised in the order of declaration, and both
    // are built from it.
    std::filesystem::path dir = makeTempDir();
    std::filesystem::path userFile = dir / "config" / "MK586ENL" / "reader.conf";
    // Lies in the second entry SetUp puts in XDG_CONFIG_DIRS. The first, "none", is not created,
    // so a search that stopped at a missing folder would not find this file.
    std::filesystem::path machineFile = dir / "xdg" / "MK586ENL" / "reader.conf";

    void SetUp() override
    {
        // Saved before they are changed, because the environment belongs to the whole process and
        // would leak into later tests. The tool started by pldtool() inherits the values set here.
        for (const char* name : {"PLD740_USB_ID", "PLD740_CARD_IMAGE", "XDG_CONFIG_HOME", "XDG_CONFIG_DIRS", "HOME"}) {
            const char* v = std::getenv(name);
            // An unset variable is kept as nullopt, apart from one set to an empty string, so that
            // TearDown can unset the first and restore the second.
            saved_.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
        }
        ::unsetenv("PLD740_USB_ID");
        ::unsetenv("PLD740_CARD_IMAGE");
        ::setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
        ::setenv("XDG_CONFIG_DIRS", ((dir / "none").string() + ":" + (dir / "xdg").string()).c_str(), 1);
        ::setenv("HOME", (dir / "home").c_str(), 1);
    }
    void TearDown() override
    {
        if (writer_ >= 0)
            ::close(writer_);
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
        // Reads to end of file before pclose: closing the pipe earlier would cut the output and
        // could end the tool by SIGPIPE. A null p skips the loop.
        while (p && (n = std::fread(buf, 1, sizeof buf, p)) > 0)
            out.append(buf, n);
        const int status = p ? ::pclose(p) : -1;
        // -1 stands for a shell that did not exit normally and for a popen that failed. The tests
        // expect 0, 1 or 2, so it cannot pass for a result.
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
    }

    // The problems of one reading, as one text to search.
    static std::string said(const ReaderConfig& config)
    {
        // A newline ends each problem, so comparing the whole text also checks how many there are
        // and in which order.
        std::string all;
        for (const std::string& p : config.problems)
            all += p + "\n";
        return all;
    }

    // reader.conf as a FIFO; with `writer`, a writer holds it open with a
    // valid line waiting, so that a reader of it would get an id at once.
    void makeFifo(const std::filesystem::path& p, bool writer)
    {
        std::filesystem::create_directories(p.parent_path());
        // A failed ASSERT_EQ leaves just this function, not the test that called it; a caller that
        // must stop checks HasFatalFailure().
        ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0);
        if (writer) {
            // On Linux O_RDWR opens a FIFO without waiting for the other end, and the open
            // descriptor keeps the line in the pipe. O_CLOEXEC keeps it out of the tools the tests
            // start.
            writer_ = ::open(p.c_str(), O_RDWR | O_CLOEXEC);
            ASSERT_GE(writer_, 0);
            const std::string line = "usb-id=1234:5678\n";
            ASSERT_EQ(::write(writer_, line.data(), line.size()), ssize_t(line.size()));
        }
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
    int writer_ = -1;
};

} // namespace

// The cases fix what is tolerated (one UTF-8 byte order mark, blanks around key and value, a
// carriage return, no last newline) and what is not (capitals in the key, a second mark, an id of
// the wrong form). Control bytes come back as ? in the problem.
TEST_F(ReaderEnv, TheFirstValidIdCountsAndEveryBadIdIsNamedWithItsLine)
{
    struct Case {
        // A std::string because one case starts with a NUL, where a plain literal would end. Its
        // length is given by hand: 1 for the NUL, 16 for the line and 1 for the newline make 18.
        std::string text;
        std::optional<UsbId> id;
        std::string problem;  // after "reader.conf:"; empty: none
    } cases[] = {
        {"usb-id=1a2b:3C4d\n", UsbId{0x1a2b, 0x3c4d}, ""},
        {"# comment\n\n  usb-id = 0001:ffff  \r\n", UsbId{0x0001, 0xffff}, ""},
        {"\xEF\xBB\xBFusb-id=abcd:0123\n", UsbId{0xabcd, 0x0123}, ""},
        {"\xEF\xBB\xBF# comment\nusb-id=abcd:0123", UsbId{0xabcd, 0x0123}, ""},
        // Lines that are not taken are named, never read as "no reader".
        {"other=1\nusb-id=abcd:0123", UsbId{0xabcd, 0x0123}, "1: not a usb-id= line: other=1"},
        {"USB-ID=abcd:0123\n", std::nullopt, "1: not a usb-id= line: USB-ID=abcd:0123"},
        {"#x\nusb_id=abcd:0123\n", std::nullopt, "2: not a usb-id= line: usb_id=abcd:0123"},
        {std::string("\0usb-id=abcd:0123\n", 18), std::nullopt, "1: not a usb-id= line: ?usb-id=abcd:0123"},
        {"usb-id abcd:0123\n", std::nullopt, "1: not a usb-id= line: usb-id abcd:0123"},
        {"\xEF\xBB\xBF\xEF\xBB\xBFusb-id=abcd:0123\n", std::nullopt,
         "1: not a usb-id= line: \xEF\xBB\xBFusb-id=abcd:0123"},
        {"usb-id=1a2b3c4d\n", std::nullopt, "1: not a USB id (VVVV:PPPP in hex): 1a2b3c4d"},
        {"#x\nusb-id=1a2b:3c4\n", std::nullopt, "2: not a USB id (VVVV:PPPP in hex): 1a2b:3c4"},
        {"usb-id=1a2g:3c4d\n", std::nullopt, "1: not a USB id (VVVV:PPPP in hex): 1a2g:3c4d"},
        {"usb-id=\x1b[2J\n", std::nullopt, "1: not a USB id (VVVV:PPPP in hex): ?[2J"},
        // A bad line hides neither a good one after it nor one before it.
        {"usb-id=zzzz\nusb-id=1a2b:3c4d\n", UsbId{0x1a2b, 0x3c4d}, "1: not a USB id (VVVV:PPPP in hex): zzzz"},
        {"usb-id=1a2b:3c4d\nusb-id=zzzz\n", UsbId{0x1a2b, 0x3c4d}, "2: not a USB id (VVVV:PPPP in hex): zzzz"},
        {"usb-id=1111:2222\nusb-id=3333:4444\n", UsbId{0x1111, 0x2222}, ""},
        {"#usb-id=1a2b:3c4d\n", std::nullopt, ""},
        {"", std::nullopt, ""},
    };
    for (const Case& c : cases) {
        writeText(userFile, c.text);
        const ReaderConfig config = readReaderConfig(userFile.string());
        EXPECT_EQ(config.id, c.id) << c.text;
        const std::string expected = c.problem.empty() ? "" : userFile.string() + ":" + c.problem + "\n";
        EXPECT_EQ(said(config), expected) << c.text;
    }
    // A file that does not exist is an ordinary state and is not reported, unlike one that exists
    // but cannot be used.
    const ReaderConfig missing = readReaderConfig((dir / "missing.conf").string());
    EXPECT_EQ(missing.id, std::nullopt);
    EXPECT_EQ(said(missing), "");
}

// Each shape would hang the card screen, eat memory or read as "no reader"
// without a word if it were read as a file.
TEST_F(ReaderEnv, OnlyASmallRegularFileIsReadAndNothingWaits)
{
    const Shape shapes[] = {
        {"FIFO holding a valid line", [&] { makeFifo(userFile, true); }, "not a regular file"},
        {"FIFO with no writer", [&] { makeFifo(userFile, false); }, "not a regular file"},
        {"link to /dev/zero",
         [&] {
             std::filesystem::create_directories(userFile.parent_path());
             std::filesystem::create_symlink("/dev/zero", userFile);
         },
         "not a regular file"},
        {"valid line, then a line of 200 MB",
         [&] {
             // The valid line stays at the start, so an id in the result would show that the file
             // was read in spite of its size.
             writeText(userFile, "usb-id=1234:5678\n");
             std::filesystem::resize_file(userFile, 200'000'000);  // sparse: no disk taken
         },
         "larger than 64 KiB"},
        {"one byte over the limit",
         [&] {
             // 17 bytes of line, 1 for the # and limit - 17 of x make limit + 1.
             writeText(userFile, "usb-id=1234:5678\n#" + std::string(kReaderFileLimit - 17, 'x'));
         },
         "larger than 64 KiB"},
        // Unreadable even for root.
        {"a folder", [&] { std::filesystem::create_directories(userFile); }, "not a regular file"},
        {"a link to itself",
         [&] {
             std::filesystem::create_directories(userFile.parent_path());
             // The target is the bare file name, resolved in the link's own folder, so the link
             // leads to itself and opening it fails with ELOOP.
             std::filesystem::create_symlink(userFile.filename(), userFile);
         },
         "cannot be read (Too many levels of symbolic links)"},
    };
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.name);
        std::error_code ec;
        // Clears the previous shape. remove_all deletes a link itself and not its target, so
        // /dev/zero is left alone.
        std::filesystem::remove_all(dir / "config", ec);
        shape.make();
        // Catches an ASSERT that failed inside makeFifo; without this check the reading would run
        // on a shape that was not made.
        if (::testing::Test::HasFatalFailure())
            return;
        const ReaderConfig config = readReaderConfig(userFile.string());
        EXPECT_EQ(config.id, std::nullopt);
        // These problems concern the file as a whole, so path and text are joined with no line
        // number between them. Exact equality also rules out a second problem.
        EXPECT_EQ(said(config), userFile.string() + ": " + shape.text + "\n");
        // The machine-wide choice still counts; the user's file is named.
        writeText(machineFile, "usb-id=1111:2222\n");
        const ReaderConfig inForce = readerConfig();
        EXPECT_EQ(inForce.id, (UsbId{0x1111, 0x2222}));
        EXPECT_EQ(said(inForce), said(config));
        std::filesystem::remove(machineFile);
    }
    // A file of exactly the limit is read.
    std::filesystem::remove_all(dir / "config");
    // 18 bytes up to and including the # plus limit - 18 of x make exactly the limit, one byte
    // less than the refused case above.
    writeText(userFile, "usb-id=1234:5678\n#" + std::string(kReaderFileLimit - 18, 'x'));
    ASSERT_EQ(std::filesystem::file_size(userFile), kReaderFileLimit);
    EXPECT_EQ(readReaderConfig(userFile.string()).id, (UsbId{0x1234, 0x5678}));
}

TEST_F(ReaderEnv, AFileTheUserMayNotReadIsNamed)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads a file whatever its mode; the folder and the link loop stand for it";
    writeText(userFile, "usb-id=1234:5678\n");
    // Mode 000 stops a normal user from opening the file. Deleting depends on the folder's
    // permissions, so TearDown can still remove it.
    std::filesystem::permissions(userFile, std::filesystem::perms::none);
    const ReaderConfig config = readerConfig();
    EXPECT_EQ(config.id, std::nullopt);
    EXPECT_EQ(said(config), userFile.string() + ": cannot be read (Permission denied)\n");
}

TEST_F(ReaderEnv, EnvironmentOverridesTheUserFileWhichOverridesTheMachineFile)
{
    // The sources are added from weakest to strongest and the weaker ones stay in place, so each
    // new answer shows an override and not merely the one id present.
    EXPECT_EQ(readerUsbId(), std::nullopt);
    writeText(machineFile, "usb-id=1111:2222\n");
    EXPECT_EQ(readerUsbId(), (UsbId{0x1111, 0x2222}));
    writeText(userFile, "usb-id=3333:4444\n");
    EXPECT_EQ(readerUsbId(), (UsbId{0x3333, 0x4444}));
    ::setenv("PLD740_USB_ID", "5555:6666", 1);
    EXPECT_EQ(readerUsbId(), (UsbId{0x5555, 0x6666}));
    // A set but malformed override is not silently replaced by the file,
    // nor taken as "no reader" without a word.
    ::setenv("PLD740_USB_ID", "zzzz", 1);
    EXPECT_EQ(readerUsbId(), std::nullopt);
    EXPECT_EQ(said(readerConfig()), "PLD740_USB_ID: not a USB id (VVVV:PPPP in hex): zzzz\n");
    // XDG asks to ignore a relative XDG_CONFIG_HOME: HOME/.config it is.
    ::unsetenv("PLD740_USB_ID");
    ::setenv("XDG_CONFIG_HOME", "relative/config", 1);
    EXPECT_EQ(readerConfigPath(), (dir / "home" / ".config" / "MK586ENL" / "reader.conf").string());
    // The file under dir/config still holds 3333:4444 but is no longer searched, and nothing was
    // written under home, so the machine's id is what remains.
    EXPECT_EQ(readerUsbId(), (UsbId{0x1111, 0x2222}));
}

TEST_F(ReaderEnv, PldtoolWritesTheChosenIdAndTheUdevRuleForIt)
{
    auto [rc, out] = pldtool("set-reader 0A1b:2C3d");
    ASSERT_EQ(rc, 0) << out;
    EXPECT_NE(out.find(userFile.string()), std::string::npos) << out;
    EXPECT_EQ(readReaderConfig(userFile.string()).id, (UsbId{0x0a1b, 0x2c3d}));
    struct stat st {};
    ASSERT_EQ(::stat(userFile.parent_path().c_str(), &st), 0);
    // st_mode also carries the file type, which the mask removes. The folder did not exist before
    // the command, so 0700, access for the owner alone, is what the tool gave it.
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // The rule takes the configured id unless one is given.
    std::tie(rc, out) = pldtool("udev-rule");
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(out, udevRule(UsbId{0x0a1b, 0x2c3d}));
    // Comparing with udevRule() alone would miss a fault common to both sides, so the text itself
    // is pinned: lower case digits, although the id was typed as 0A1b:2C3d.
    EXPECT_NE(out.find("ATTR{idVendor}==\"0a1b\", ATTR{idProduct}==\"2c3d\", TAG+=\"uaccess\""),
              std::string::npos)
        << out;
    const std::filesystem::path rules = dir / "70-pld740.rules";
    std::tie(rc, out) = pldtool("udev-rule 1234:abcd --install " + rules.string());
    EXPECT_EQ(rc, 0) << out;
    // The id on the command line wins over the configured 0a1b:2c3d.
    EXPECT_EQ(readText(rules), udevRule(UsbId{0x1234, 0xabcd}));

    struct Refusal {
        std::string args;
        // 2 for arguments the tool does not accept, 1 for a file it could not write.
        int rc;
        std::string says;
    } refusals[] = {
        {"set-reader 12345678", 2, "not a USB id"},
        {"udev-rule zzzz", 2, "not a USB id (VVVV:PPPP in hex): zzzz"},
        {"udev-rule 1234:abcd zzzz", 2, "usage"},
        {"udev-rule --bogus", 2, "usage"},
        // The missing folder is named, with the system's reason and what to do.
        {"udev-rule 1234:abcd --install " + (dir / "no" / "such" / "x.rules").string(), 1,
         "cannot write " + (dir / "no" / "such" / "x.rules").string() + " [305]: the folder " + (dir / "no" / "such").string()
             + " does not exist (No such file or directory): create it, or give another file after --install"},
        {"udev-rule 1234:abcd --install " + (dir / "config" / "MK586ENL" / "reader.conf" / "x.rules").string(), 1,
         userFile.string() + " is not a folder"},
    };
    for (const Refusal& r : refusals) {
        std::tie(rc, out) = pldtool(r.args);
        EXPECT_EQ(rc, r.rc) << r.args << "\n" << out;
        EXPECT_NE(out.find(r.says), std::string::npos) << r.args << "\n" << out;
    }
    // The refused calls left the choice alone, both the set-reader with a bad id and the install
    // that used reader.conf as a folder in its path.
    EXPECT_EQ(readReaderConfig(userFile.string()).id, (UsbId{0x0a1b, 0x2c3d}));
}

// A machine without udev's rules folder: the default install names the
// folder and says to install udev, and writes nothing anywhere else.
TEST_F(ReaderEnv, PldtoolSaysWhatToDoWhereUdevHasNoRulesFolder)
{
    const std::string tool = PLDTOOL_PATH;
    std::string cmd;
    if (!std::filesystem::exists("/etc/udev/rules.d")) {
        cmd = tool + " udev-rule 1234:abcd --install";
    } else {
        // Hide the machine's udev folder behind an empty one in a mount
        // namespace of the tool's own: the real rules stay untouched.
        if (::geteuid() != 0 || std::system("unshare -m true 2>/dev/null") != 0)
            GTEST_SKIP() << "/etc/udev/rules.d exists and no private mount namespace can hide it";
        // The tmpfs is empty, so /etc/udev has no rules.d inside the namespace. The && keeps the
        // tool from running if the mount fails, and exec makes the tool's exit code the one the
        // shell would have returned.
        cmd = "unshare -m sh -c 'mount -t tmpfs none /etc/udev && exec " + tool + " udev-rule 1234:abcd --install'";
    }
    FILE* p = ::popen((cmd + " 2>&1").c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string out;
    char buf[512];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    const int status = ::pclose(p);
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 1) << out;
    EXPECT_EQ(out, "cannot write /etc/udev/rules.d/70-pld740.rules [305]: the folder /etc/udev/rules.d does not exist "
                   "(No such file or directory): udev is not installed on this machine (install the udev package, then "
                   "run this again), or it keeps its rules elsewhere (give that file: --install FILE)\n");
}

TEST_F(ReaderEnv, PldtoolNamesWhatIsWrongInTheConfigurationWhateverTheCommand)
{
    // The environment round must stay last, at index 3. Removing dir/config does not undo its
    // variable, which would override the files of later rounds, and the check after the loop needs
    // it still set.
    const Shape rounds[] = {
        {"bad id", [&] { writeText(userFile, "usb-id=zzzz\n"); },
         "reader: " + userFile.string() + ":1: not a USB id (VVVV:PPPP in hex): zzzz\n"},
        {"FIFO", [&] { makeFifo(userFile, false); }, "reader: " + userFile.string() + ": not a regular file\n"},
        {"key in capitals", [&] { writeText(userFile, "\xEF\xBB\xBF# reader\nUSB-ID=1234:5678\n"); },
         "reader: " + userFile.string() + ":2: not a usb-id= line: USB-ID=1234:5678\n"},
        {"bad environment", [&] { ::setenv("PLD740_USB_ID", "zzzz", 1); },
         "reader: PLD740_USB_ID: not a USB id (VVVV:PPPP in hex): zzzz\n"},
    };
    for (const Shape& round : rounds) {
        SCOPED_TRACE(round.name);
        round.make();
        for (const char* args : {"list-readers", "udev-rule", "identify", "remain"}) {
            // A command that opened the FIFO and waited for a writer would not fail but hang here,
            // as pldtool() reads until the output ends.
            const auto [rc, out] = pldtool(args);
            EXPECT_NE(out.find(round.text), std::string::npos) << args << "\n" << out;
            // The card commands still answer what the control answers.
            if (args == std::string("identify")) {
                EXPECT_NE(out.find("[112]"), std::string::npos) << out;
            }
        }
        std::filesystem::remove_all(dir / "config");
    }
    // Still set, the bad override is named when another id is written.
    const auto [rc, out] = pldtool("set-reader 1234:5678");
    // The complaint is no failure: the id is written although the variable goes on overriding it.
    EXPECT_EQ(rc, 0) << out;
    EXPECT_NE(out.find(rounds[3].text), std::string::npos) << out;
}

TEST_F(ReaderEnv, PldtoolSetReaderFailsWhenTheFileCannotBeWritten)
{
    struct Case {
        const char* name;
        std::filesystem::path mine;  // what stands in the way, with the user's text
        std::string says;
    } cases[] = {
        {"reader.conf is a folder", userFile / "kept", "cannot write " + userFile.string()},
        {"its folder is a file", userFile.parent_path(), "cannot create the folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(dir / "config");
        // In the first case this makes reader.conf a folder by creating "kept" inside it; in the
        // second, the folder meant to hold reader.conf becomes a plain file.
        writeText(c.mine, "mine");
        const auto [rc, out] = pldtool("set-reader 1234:5678");
        EXPECT_EQ(rc, 1) << out;
        EXPECT_NE(out.find(c.says), std::string::npos) << out;
        EXPECT_EQ(out.find("written to"), std::string::npos) << out;
        // What stands in the way is the user's own data and must not be deleted or overwritten to
        // make room.
        EXPECT_EQ(readText(c.mine), "mine");
    }
}

TEST(ReaderShape, AVendorInterfaceWithOneBulkEndpointEachWay)
{
    // Address first, then transfer type. By the USB standard bit 7 of the address marks an IN
    // endpoint, type 2 is bulk and type 3 interrupt, so 0x82, 0x02 is bulk towards the host.
    const EndpointInfo bulkOut{0x01, 0x02}, bulkIn{0x82, 0x02}, intIn{0x83, 0x03}, bulkOut2{0x03, 0x02};
    struct Case {
        uint8_t cls;
        std::vector<EndpointInfo> eps;
        // True takes class 0xFF with one bulk endpoint out and one in, in either order. An
        // interrupt endpoint does no harm beside them but cannot replace a bulk one, as {intIn,
        // bulkOut} shows.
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
