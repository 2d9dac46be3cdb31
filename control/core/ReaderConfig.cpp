#include "core/ReaderConfig.h"

#include "core/FileIo.h"
#include "core/UsbTransport.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sys/stat.h>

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

std::optional<UsbId> readReaderConfig(const std::string& path)
{
    std::ifstream in(path);
    std::string line;
    while (in && std::getline(in, line)) {
        line = trim(line);
        if (line.empty() || line[0] == '#')
            continue;
        const auto eq = line.find('=');
        if (eq == std::string::npos || trim(line.substr(0, eq)) != "usb-id")
            continue;
        return parseUsbIdText(trim(line.substr(eq + 1)));
    }
    return std::nullopt;
}

std::optional<UsbId> readerUsbId()
{
    // The environment overrides the files, even with a value that is not an id.
    if (const char* env = std::getenv("PLD740_USB_ID"); env && *env)
        return parseUsbIdText(env);
    if (const std::string user = readerConfigPath(); !user.empty())
        if (auto id = readReaderConfig(user))
            return id;
    std::string dirs = envText("XDG_CONFIG_DIRS");
    if (dirs.empty())
        dirs = "/etc/xdg";
    size_t from = 0;
    while (from <= dirs.size()) {
        size_t colon = dirs.find(':', from);
        if (colon == std::string::npos)
            colon = dirs.size();
        const std::string dir = dirs.substr(from, colon - from);
        if (!dir.empty() && dir[0] == '/')
            if (auto id = readReaderConfig(dir + kFileName))
                return id;
        from = colon + 1;
    }
    return std::nullopt;
}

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
