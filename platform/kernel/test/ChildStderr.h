// Runs a step in a forked child, with LUMO_DEBUG set to a value or unset, and gives
// back what the child wrote on standard error: the debug setting is read once per
// process, so each case gets a process of its own. The child inherits the parent's
// state (a pretend system-call seam, LUMO_KEYSIM_DIR of simulated keys).
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

namespace platform::testing {

inline std::string StderrOfChild(const char* debug, const std::function<void()>& step)
{
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
        return "[no pipe]";
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(pipeEnds[0]);
        ::close(pipeEnds[1]);
        return "[no child]";
    }
    if (child == 0) {
        ::close(pipeEnds[0]);
        ::dup2(pipeEnds[1], STDERR_FILENO);
        ::close(pipeEnds[1]);
        if (debug != nullptr)
            ::setenv("LUMO_DEBUG", debug, 1);
        else
            ::unsetenv("LUMO_DEBUG");
        step();
        std::fflush(stderr);
        ::_exit(0);
    }
    ::close(pipeEnds[1]);
    std::string written;
    char buffer[4096];
    for (ssize_t got; (got = ::read(pipeEnds[0], buffer, sizeof buffer)) != 0;) {
        if (got > 0)
            written.append(buffer, static_cast<size_t>(got));
        else if (errno != EINTR)
            break;
    }
    ::close(pipeEnds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        written += "[the child did not end cleanly]";
    return written;
}

}  // namespace platform::testing
