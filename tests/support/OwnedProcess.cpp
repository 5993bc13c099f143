/*
 * Runs in the forked child before exec, which keeps the parent-death signal set.
 */
#include "OwnedProcess.h"

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

void OwnedProcess::setupChildProcess()
{
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (m_ownSession)
        ::setsid();
}
