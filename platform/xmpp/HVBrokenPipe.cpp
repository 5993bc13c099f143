/*
 * Sets and queries the process-wide SIGPIPE action through sigaction, keeping no state of its own.
 */
#include "HVBrokenPipe.h"

#include <csignal>
#include <cstring>

void HVBrokenPipe::ignore()
{
    struct sigaction action;
    std::memset(&action, 0, sizeof(action));
    action.sa_handler = SIG_IGN;
    sigemptyset(&action.sa_mask);
    sigaction(SIGPIPE, &action, nullptr);
}

bool HVBrokenPipe::ignored()
{
    struct sigaction current;
    std::memset(&current, 0, sizeof(current));
    // With a null new action, sigaction only reads the current one; a failed call counts as not
    // ignored.
    return sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}
