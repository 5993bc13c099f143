// The screens' module: the start-up module opens it and calls this once.
#include "ProgramHooks.h"

extern "C" __attribute__((visibility("default"))) void quorvel_install_screens()
{
    installProgramScreens();
}
