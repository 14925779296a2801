/*
 * Copies the data installed with the program into the user's data folder without replacing
 * anything already there, and reports in plain text what is still missing. PrepareDataFolder takes
 * the first existing folder from InstalledDataFolders and seeds the data root from it through
 * SeedDataFolder. SeedDataFolder walks the tree and copies each absent file through CopyNewFile.
 * MissingOwnData then checks three required paths. Failures are collected as paths and text
 * instead of being thrown.
 */
#include "app/DataSeeding.h"

#include <unistd.h>

#include <filesystem>

#include "app/DTipDialog.h"
#include "platform/DataRoot.h"

namespace fs = std::filesystem;

// The order is the search order, so '/opt/p/bin' gives '/opt/p/bin/data' first and then the share
// folder beside bin.
std::vector<std::string> InstalledDataFolders(const std::string& programFolder) {
    const fs::path folder(programFolder);
    return {(folder / "data").lexically_normal().string(),
            (folder / ".." / "share" / "tovel").lexically_normal().string()};
}

namespace {

// Copies to a name beside the target ending in the process id, then hard-links it to the target
// name. link fails when the target exists, so a file created in between is never replaced. The
// temporary is removed on every path. The result is true when the target exists afterwards,
// whoever made it.
bool CopyNewFile(const fs::path& from, const fs::path& to) {
    fs::path temporary = to;
    temporary += ".seeding-" + std::to_string(getpid());
    std::error_code ec;
    if (!fs::copy_file(from, temporary, fs::copy_options::overwrite_existing, ec)) {
        fs::remove(temporary, ec);
        return false;
    }
    // A file that appeared meanwhile is the user's: it stays.
    if (fs::exists(to, ec) || ::link(temporary.c_str(), to.c_str()) != 0) {
        fs::remove(temporary, ec);
        return fs::exists(to, ec);
    }
    fs::remove(temporary, ec);
    return true;
}

}  // namespace

SeedResult SeedDataFolder(const std::string& from, const std::string& to) {
    SeedResult result;
    std::error_code ec;
    // An unreadable source folder sets ec and the loop never runs, giving an empty result; an
    // error while advancing ends the walk.
    fs::recursive_directory_iterator it(from, fs::directory_options::none, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        const fs::path relative = it->path().lexically_relative(from);
        const fs::path target = fs::path(to) / relative;
        std::error_code entryError;
        if (it->is_directory(entryError)) {
            // Folders made here are writable by the user alone: the plug-in
            // folder among them loads only from such a folder.
            if (fs::create_directories(target, entryError))
                fs::permissions(target, fs::perms::group_write | fs::perms::others_write, fs::perm_options::remove,
                                entryError);
            // When a folder cannot be made, for example because a file of that name is in the way,
            // it is reported once and its contents are not visited.
            if (!fs::is_directory(target, entryError)) {
                result.failed.push_back(target.string());
                it.disable_recursion_pending();
            }
            continue;
        }
        // Only regular files are copied. Any existing entry at the target counts as present, even
        // a dangling symlink, since symlink_status does not follow links.
        if (!it->is_regular_file(entryError) || fs::exists(fs::symlink_status(target, entryError))) continue;
        if (CopyNewFile(it->path(), target))
            ++result.copied;
        else
            result.failed.push_back(target.string());
    }
    return result;
}

std::vector<std::string> MissingOwnData(const std::string& dataRoot, const std::string& themeWorld) {
    std::vector<std::string> missing;
    std::error_code ec;
    for (const fs::path& path : {fs::path(themeWorld), fs::path(dataRoot) / TipReader::kPath,
                                 fs::path(dataRoot) / "panel"}) {
        if (!fs::exists(path, ec)) missing.push_back(path.string());
    }
    return missing;
}

// Returns copy failures even when every required path exists; with no installed folder found,
// nothing is seeded and only the missing check runs.
std::string PrepareDataFolder(const std::string& programFolder, const std::string& themeWorld) {
    const std::string root = platform::DataRoot();
    if (root.empty()) return "tovel cannot find a home folder to keep its data in: HOME is not set.";
    std::string text;
    std::error_code ec;
    std::string installed;
    const std::vector<std::string> folders = InstalledDataFolders(programFolder);
    for (const std::string& folder : folders) {
        if (fs::is_directory(folder, ec)) {
            installed = folder;
            break;
        }
    }
    if (!installed.empty()) {
        // The root is created first so the seed has a folder to copy into.
        fs::create_directories(root, ec);
        for (const std::string& path : SeedDataFolder(installed, root).failed)
            text += "tovel could not copy its data to " + path + ".\n";
    }
    const std::vector<std::string> missing = MissingOwnData(root, themeWorld);
    if (missing.empty()) return text;
    text += "tovel is missing some of its own data:\n";
    for (const std::string& path : missing) text += "  " + path + " does not exist.\n";
    if (installed.empty()) {
        text += "The data installed with the program was looked for in:\n";
        for (const std::string& folder : folders) text += "  " + folder + "\n";
    } else {
        text += "The data installed with the program in " + installed + " lacks it too.\n";
    }
    text += "Reinstall tovel, or copy its data folder to " + root + ".";
    return text;
}
