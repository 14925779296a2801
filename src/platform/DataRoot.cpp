/*
 * Picks the program's data folder: a path set by SetDataRoot wins, then $XDG_DATA_HOME/tovel/,
 * then .local/share/tovel/ under the home folder from $HOME or the password database. The override
 * is shared state under rootLock, and non-empty results end in '/'.
 */
#include "platform/DataRoot.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>

namespace platform {
namespace {

std::mutex rootLock;
std::string rootOverride;

std::string HomeFolder() {
    const char* home = std::getenv("HOME");
    // A relative HOME is ignored, and the password entry is tried instead.
    if (home && *home == '/') return home;
    const passwd* entry = getpwuid(getuid());
    return entry && entry->pw_dir && *entry->pw_dir == '/' ? entry->pw_dir : "";
}

std::string WithSlash(std::string path) {
    if (!path.empty() && path.back() != '/') path += '/';
    return path;
}

}  // namespace

std::string DataRoot() {
    {
        std::lock_guard<std::mutex> guard(rootLock);
        if (!rootOverride.empty()) return rootOverride;
    }
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME falls through to the home folder.
    if (xdg && *xdg == '/') return WithSlash(xdg) + "tovel/";
    const std::string home = HomeFolder();
    return home.empty() ? home : WithSlash(home) + ".local/share/tovel/";
}

std::string SetDataRoot(const std::string& path) {
    std::lock_guard<std::mutex> guard(rootLock);
    std::string previous = rootOverride;
    rootOverride = WithSlash(path);
    return previous;
}

std::string DataPath(const std::string& relative) { return DataRoot() + relative; }

}  // namespace platform
