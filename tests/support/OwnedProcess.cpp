#include "OwnedProcess.h"

#include <csignal>
#include <sys/prctl.h>

void OwnedProcess::setupChildProcess()
{
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
}
