// The program module's entry. Exported as plain `main` so that the launcher
// can load libquorvel.so and call it, and the quorvel executable links to it.
#include "AppStartup.h"
#include "CTKSMainWindow.h"
#include "ProgramStrings.h"

extern "C" __attribute__((visibility("default"))) int main(int argc, char** argv)
{
    setMainWindowHooks({ [] { return static_cast<QWidget*>(CTKSMainWindow::instance()); },
        [](QWidget*) { CTKSMainWindow::releaseInstance(); } });
    return appMain(argc, argv, programString(10000), programString(10001));
}
