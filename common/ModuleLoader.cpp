#include "common/ModuleLoader.h"

#include <dlfcn.h>
#include <unistd.h>

#include <mutex>
#include <vector>

namespace mk {

namespace {

std::mutex g_mutex;
std::string g_testFolder;

// The folder of the binary that holds this code, with its trailing '/'.
std::string ownFolder()
{
    Dl_info self{};
    if (!::dladdr(reinterpret_cast<void*>(&loadModuleEntry), &self) || !self.dli_fname)
        return {};
    std::string here = self.dli_fname;
    const auto slash = here.find_last_of('/');
    return slash == std::string::npos ? std::string() : here.substr(0, slash + 1);
}

} // namespace

void* loadModuleEntry(const char* file, const char* symbol, std::string* why)
{
    const std::lock_guard lock(g_mutex);
    std::vector<std::string> candidates;
    if (!g_testFolder.empty()) {
        candidates.push_back(g_testFolder + '/' + file);
    } else {
        const std::string here = ownFolder();
        if (!here.empty()) {
            candidates.push_back(here + file);
            candidates.push_back(here + "../lib/" + file);
        }
        candidates.push_back(file);
    }
    std::string reason;
    for (const std::string& path : candidates) {
        void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        const char* e = module ? nullptr : ::dlerror();
        if (module) {
            if (void* entry = ::dlsym(module, symbol))
                return entry;
            ::dlclose(module);
            reason = path + ": no entry " + symbol;
        } else if (reason.empty() && e && (path.find('/') == std::string::npos || ::access(path.c_str(), F_OK) == 0)) {
            // A module that is there but does not load (a library it needs
            // is missing) says more than the places where it is not.
            reason = e;
        }
    }
    if (why)
        *why = reason.empty() ? std::string(file) + ": not found beside the program" : reason;
    return nullptr;
}

void setModuleFolderForTesting(const std::string& folder)
{
    const std::lock_guard lock(g_mutex);
    g_testFolder = folder;
}

} // namespace mk
