// POSIX: posix_spawn with the argument vector as it is.
#include "Process.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

extern char **environ;

namespace process {

int RunAndWait(const std::filesystem::path &program, const std::vector<std::string> &arguments)
{
    // argv points into this string and into arguments, so both must outlive the spawn.
    const std::string path = program.string();
    std::vector<char *> argv;
    argv.push_back(const_cast<char *>(path.c_str()));
    for (const std::string &argument : arguments)
        argv.push_back(const_cast<char *>(argument.c_str()));
    // The null pointer marks the end of the vector for the new program.
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    pid_t pid = -1;
    // posix_spawn returns its error instead of setting errno, and does not search PATH.
    const int error = ::posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0)
        throw ProcessError("cannot start " + path + ": " + std::strerror(error));
    int status = 0;
    // A signal handled meanwhile interrupts the wait; that is no failure, so it is repeated.
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            throw ProcessError("cannot wait for " + path + ": " + std::strerror(errno));
    }
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    // Death by signal is reported as shells do: SIGKILL (9) gives 137.
    return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

} // namespace process
