#include "platform/Spawn.h"

#include <atomic>
#include <cerrno>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

int ProcessLauncher::Launch(const std::vector<std::string>& argv) {
    if (argv.empty() || argv[0].empty()) return ENOENT;
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ);
    if (rc != 0) return rc;
    // Reap the child so that it does not linger as a zombie.
    std::thread([pid] {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return 0;
}

namespace {
ProcessLauncher g_defaultLauncher;
std::atomic<ProcessLauncher*> g_launcher{&g_defaultLauncher};
}  // namespace

ProcessLauncher& TheProcessLauncher() { return *g_launcher.load(); }
void SetProcessLauncher(ProcessLauncher* launcher) {
    g_launcher.store(launcher ? launcher : &g_defaultLauncher);
}
