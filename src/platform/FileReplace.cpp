#include "platform/FileReplace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <climits>
#include <cstdlib>
#include <vector>

namespace platform {

namespace {

// The file a path finally names: symbolic links are followed (relative ones
// from their own folder), so that saving through a link keeps the link.
std::string FinalTarget(const std::string& path) {
    std::string target = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st{};
        if (::lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return target;
        std::vector<char> buffer(PATH_MAX + 1);
        const ssize_t n = ::readlink(target.c_str(), buffer.data(), buffer.size() - 1);
        if (n <= 0) return target;
        std::string link(buffer.data(), size_t(n));
        if (link[0] != '/') {
            const size_t slash = target.rfind('/');
            if (slash != std::string::npos) link = target.substr(0, slash + 1) + link;
        }
        target = link;
    }
    return target;
}

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Permissions of a new file under the process's file-creation mask.
mode_t NewFileMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mode_t(0666) & ~mask;
}

bool SyncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0 || errno == EINVAL;
    ::close(fd);
    return ok;
}

}  // namespace

ReplaceResult ReplaceFile(const std::string& path, const std::function<bool(const char*)>& write, int* error) {
    int ignored = 0;
    int& failure = error ? *error : ignored;
    failure = 0;
    const std::string target = FinalTarget(path);
    struct stat st{};
    const bool exists = ::stat(target.c_str(), &st) == 0;
    if (exists) {
        if (!S_ISREG(st.st_mode)) {
            failure = EISDIR;
            return ReplaceResult::kFailed;
        }
        // Write permission for this process, and for nobody at all: a file
        // marked read-only stays so even for the superuser.
        if (::access(target.c_str(), W_OK) != 0 || (st.st_mode & 0222) == 0) return ReplaceResult::kReadOnly;
    }

    std::string temp = target + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        failure = errno;
        return ReplaceResult::kFailed;
    }
    // The first failing step names the reason.
    const auto step = [&failure](bool ok) {
        if (!ok && failure == 0) failure = errno;
        return ok;
    };
    bool ok = true;
    if (exists) {
        ok = step(::fchmod(fd, st.st_mode & 07777) == 0);
        // Kept for a file of another owner where the process may (superuser).
        if (ok && (st.st_uid != ::geteuid() || st.st_gid != ::getegid()))
            (void)!::fchown(fd, st.st_uid, st.st_gid);
    } else {
        ok = step(::fchmod(fd, NewFileMode()) == 0);
    }
    if (ok) {
        errno = 0;
        ok = step(write(temp.c_str()));
    }
    // The data must be on the disk before the name points at it.
    ok = step(::fsync(fd) == 0) && ok;
    ok = step(::close(fd) == 0) && ok;
    ok = ok && step(::rename(temp.c_str(), target.c_str()) == 0);
    if (!ok) {
        ::unlink(temp.c_str());
        return ReplaceResult::kFailed;
    }
    failure = 0;
    SyncFolder(FolderOf(target));
    return ReplaceResult::kWritten;
}

std::string ReplaceFailureReason(ReplaceResult result, int error) {
    if (result == ReplaceResult::kReadOnly) return "the file is read-only";
    if (error == 0) return "the text could not be written";
    return std::strerror(error);
}

void IgnoreFileSizeSignal() { std::signal(SIGXFSZ, SIG_IGN); }

}  // namespace platform
