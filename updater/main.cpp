// The self-update program: started by the client with one JSON argument.
#include "UpdaterStartup.h"

int main(int argc, char** argv)
{
    return runUpdater(argc, argv);
}
