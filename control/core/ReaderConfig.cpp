#include "core/ReaderConfig.h"

#include "core/FileIo.h"
#include "core/UsbTransport.h"
#include "sound/RegularFile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pld {

namespace {

std::string envText(const char* name)
{
    const char* v = std::getenv(name);
    return v ? v : "";
}

std::string trim(const std::string& s)
{
    const auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos)
        return {};
    return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

constexpr const char* kFileName = "/MK586ENL/reader.conf";

// Creates every missing folder of `dir`, private to the user as XDG asks.
bool makeFolders(const std::string& dir)
{
    for (size_t at = 1; at <= dir.size(); ++at) {
        if (at < dir.size() && dir[at] != '/')
            continue;
        const std::string part = dir.substr(0, at);
        struct stat st {};
        if (::stat(part.c_str(), &st) == 0) {
            if (!S_ISDIR(st.st_mode))
                return false;
            continue;
        }
        if (::mkdir(part.c_str(), 0700) != 0)
            return false;
    }
    return true;
}

// A value as a message shows it: control characters as '?', and cut short.
std::string shown(const std::string& value)
{
    constexpr size_t kShown = 40;
    std::string out;
    for (size_t i = 0; i < value.size() && i < kShown; ++i)
        out += (uint8_t(value[i]) < 0x20 || value[i] == 0x7f) ? '?' : value[i];
    return value.size() > kShown ? out + "..." : out;
}

std::string notAnId(const std::string& value)
{
    return "not a USB id (VVVV:PPPP in hex): " + shown(value);
}

// The whole of a small regular file, of bounded size since a link to a
// device never ends. A missing file is false with no problem.
bool readSmallFile(const std::string& path, std::string& text, std::vector<std::string>& problems)
{
    const int fd = mk::sound::openRegularFile(path);
    if (fd < 0) {
        if (errno == EISDIR || errno == EINVAL)
            problems.push_back(path + ": not a regular file");
        else if (errno != ENOENT)
            problems.push_back(path + ": cannot be read (" + std::strerror(errno) + ")");
        return false;
    }
    const std::string tooLarge = "larger than " + std::to_string(kReaderFileLimit / 1024) + " KiB";
    std::string problem;
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        problem = std::string("cannot be read (") + std::strerror(errno) + ")";
    else if (uint64_t(st.st_size) > kReaderFileLimit)
        problem = tooLarge;
    if (problem.empty()) {
        // One byte past the limit tells a file that grew since the fstat.
        text.resize(kReaderFileLimit + 1);
        size_t got = 0;
        while (got < text.size()) {
            const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                problem = std::string("cannot be read (") + std::strerror(errno) + ")";
            if (n <= 0)
                break;
            got += size_t(n);
        }
        text.resize(got);
        if (problem.empty() && got > kReaderFileLimit)
            problem = tooLarge;
    }
    ::close(fd);
    if (problem.empty())
        return true;
    problems.push_back(path + ": " + problem);
    text.clear();
    return false;
}

} // namespace

std::string formatUsbId(UsbId id)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04x:%04x", unsigned(id.vendor), unsigned(id.product));
    return buf;
}

std::optional<UsbId> parseUsbIdText(const std::string& text)
{
    UsbId id;
    if (text.find('\0') != std::string::npos || !parseUsbId(text.c_str(), id.vendor, id.product))
        return std::nullopt;
    return id;
}

std::string readerConfigPath()
{
    // XDG: a relative XDG_CONFIG_HOME is ignored.
    std::string base = envText("XDG_CONFIG_HOME");
    if (base.empty() || base[0] != '/') {
        const std::string home = envText("HOME");
        if (home.empty())
            return {};
        base = home + "/.config";
    }
    return base + kFileName;
}

ReaderConfig readReaderConfig(const std::string& path)
{
    ReaderConfig config;
    std::string text;
    if (!readSmallFile(path, text, config.problems))
        return config;
    // Editors on other systems start a UTF-8 file with a byte order mark.
    size_t from = text.starts_with("\xEF\xBB\xBF") ? 3 : 0;
    for (int number = 1; from < text.size(); ++number) {
        size_t end = text.find('\n', from);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = trim(text.substr(from, end - from));
        from = end + 1;
        if (line.empty() || line[0] == '#')
            continue;
        // A line we do not take (USB-ID=, usb_id=, a stray byte before the
        // key) is named: read as nothing, it would look like no reader.
        const auto eq = line.find('=');
        if (eq == std::string::npos || trim(line.substr(0, eq)) != "usb-id") {
            config.problems.push_back(path + ":" + std::to_string(number) + ": not a usb-id= line: " + shown(line));
            continue;
        }
        const std::string value = trim(line.substr(eq + 1));
        if (const auto id = parseUsbIdText(value)) {
            if (!config.id)
                config.id = id;
        } else {
            config.problems.push_back(path + ":" + std::to_string(number) + ": " + notAnId(value));
        }
    }
    return config;
}

ReaderConfig readerConfig()
{
    ReaderConfig config;
    // The environment overrides the files, even with a value that is not an id.
    if (const char* env = std::getenv("PLD740_USB_ID"); env && *env) {
        config.id = parseUsbIdText(env);
        if (!config.id)
            config.problems.push_back("PLD740_USB_ID: " + notAnId(env));
        return config;
    }
    auto take = [&config](const std::string& path) {
        ReaderConfig file = readReaderConfig(path);
        config.problems.insert(config.problems.end(), file.problems.begin(), file.problems.end());
        config.id = file.id;
        return config.id.has_value();
    };
    if (const std::string user = readerConfigPath(); !user.empty() && take(user))
        return config;
    std::string dirs = envText("XDG_CONFIG_DIRS");
    if (dirs.empty())
        dirs = "/etc/xdg";
    size_t from = 0;
    while (from <= dirs.size()) {
        size_t colon = dirs.find(':', from);
        if (colon == std::string::npos)
            colon = dirs.size();
        const std::string dir = dirs.substr(from, colon - from);
        if (!dir.empty() && dir[0] == '/' && take(dir + kFileName))
            return config;
        from = colon + 1;
    }
    return config;
}

std::optional<UsbId> readerUsbId() { return readerConfig().id; }

bool saveReaderUsbId(UsbId id, std::string& error)
{
    const std::string path = readerConfigPath();
    if (path.empty()) {
        error = "neither XDG_CONFIG_HOME nor HOME is set";
        return false;
    }
    if (!makeFolders(path.substr(0, path.rfind('/')))) {
        error = "cannot create the folder of " + path;
        return false;
    }
    const std::string text = "# The PLD-740 card reader/writer, chosen with pldtool set-reader.\n"
                             "usb-id="
                             + formatUsbId(id) + "\n";
    if (writeFileReplacing(path, std::vector<uint8_t>(text.begin(), text.end())) != 0) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

std::string udevRule(UsbId id)
{
    char vendor[8], product[8];
    std::snprintf(vendor, sizeof vendor, "%04x", unsigned(id.vendor));
    std::snprintf(product, sizeof product, "%04x", unsigned(id.product));
    // uaccess gives the user of the active local session access to the
    // device node; it must be set before the seat rules (73-*) run.
    return std::string("# PLD-740 card reader/writer: the logged-in user may open it.\n")
           + "SUBSYSTEM==\"usb\", ENV{DEVTYPE}==\"usb_device\", ATTR{idVendor}==\"" + vendor
           + "\", ATTR{idProduct}==\"" + product + "\", TAG+=\"uaccess\"\n";
}

} // namespace pld
