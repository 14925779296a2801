/*
 * Starts outside programs with posix_spawnp, which searches PATH and passes the argument list
 * directly along with the current environment. Launch is the default ProcessLauncher behaviour,
 * and LaunchReadingOutput adds a pipe on the child's standard output. Both hand the child's pid to
 * a detached thread that waits for it. TheProcessLauncher returns an atomically swappable
 * launcher, and a null launcher restores the built-in default.
 */
#include "platform/Spawn.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace {

void ReapInBackground(pid_t pid) {
    std::thread([pid] {
        int status = 0;
        // waitpid is retried only when a signal interrupted it.
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
}

}  // namespace

int ProcessLauncher::Launch(const std::vector<std::string>& argv) {
    // An empty argument list or program name fails with ENOENT without spawning anything.
    if (argv.empty() || argv[0].empty()) return ENOENT;
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    // posix_spawnp takes char* const[], hence the const_cast; the strings stay owned by argv for
    // the duration of the call.
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ);
    if (rc != 0) return rc;
    // Reap the child so that it does not linger as a zombie.
    ReapInBackground(pid);
    return 0;
}

FILE* LaunchReadingOutput(const std::vector<std::string>& argv, const char* mode) {
    if (argv.empty() || argv[0].empty()) return nullptr;
    int fds[2];
    // O_CLOEXEC keeps both ends out of other spawned children. The parent closes the write end
    // after spawning, so the reader sees end of file when the child exits.
    if (pipe2(fds, O_CLOEXEC) != 0) return nullptr;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's standard output is the write end; dup2 clears close-on-exec.
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (rc != 0) {
        close(fds[0]);
        return nullptr;
    }
    ReapInBackground(pid);
    FILE* f = fdopen(fds[0], mode);
    if (!f) close(fds[0]);
    return f;
}

namespace {
ProcessLauncher g_defaultLauncher;
std::atomic<ProcessLauncher*> g_launcher{&g_defaultLauncher};
}  // namespace

ProcessLauncher& TheProcessLauncher() { return *g_launcher.load(); }
void SetProcessLauncher(ProcessLauncher* launcher) {
    g_launcher.store(launcher ? launcher : &g_defaultLauncher);
}
