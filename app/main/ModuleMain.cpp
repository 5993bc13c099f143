// The program module's entry. Exported as plain `main` so that the launcher
// can load libquorvel.so and call it, and the quorvel executable links to it.
#include "AccountWindows.h"
#include "AppStartup.h"
#include "CRegisteraccountWnd_wfn.h"
#include "CTKSMainWindow.h"
#include "HVWebDialog.h"
#include "ProgramStrings.h"

#include <dlfcn.h>

namespace {

// The launcher exports the identity it appended; a direct start has no such
// symbol in its executable.
const char* launcherIdentity()
{
    const auto* appended = static_cast<const char* const*>(::dlsym(RTLD_DEFAULT, "quorvel_launcher_identity"));
    return appended ? *appended : nullptr;
}

} // namespace

extern "C" __attribute__((visibility("default"))) int main(int argc, char** argv)
{
    installAccountWindows();
    CRegisteraccountWnd_wfn::setCompleteInfoDialog([] {
        HVWebDialog dialog(0);
        dialog.exec();
    });
    setMainWindowHooks({ [] { return static_cast<QWidget*>(CTKSMainWindow::instance()); },
        [](QWidget*) { CTKSMainWindow::releaseInstance(); } });
    // Through the launcher the edition is the launcher's; the version code is
    // always the module's own.
    QString identity = takeLauncherIdentity(argc, argv, launcherIdentity());
    if (identity.isNull())
        identity = programString(10000);
    return appMain(argc, argv, identity, programString(10001));
}
