// The program module's entry. Exported as plain `main` so that the launcher
// can load libquorvel.so and call it, and the quorvel executable links to it.
#include "AccountWindows.h"
#include "AppStartup.h"
#include "ProgramStrings.h"

#include <QFile>
#include <QFileInfo>
#include <QtGlobal>

#include <dlfcn.h>

namespace {

constexpr auto kScreensModule = "libquorvel_screens.so";
constexpr auto kScreensEntry = "quorvel_install_screens";

// The launcher exports the identity it appended; a direct start has no such
// symbol in its executable.
const char* launcherIdentity()
{
    const auto* appended = static_cast<const char* const*>(::dlsym(RTLD_DEFAULT, "quorvel_launcher_identity"));
    return appended ? *appended : nullptr;
}

// The screens' module lies beside this one, wherever the launcher found it.
bool openScreensModule()
{
    Dl_info self {};
    if (!::dladdr(reinterpret_cast<void*>(&openScreensModule), &self) || !self.dli_fname) {
        qCritical("screens module: the start-up module does not know its own path");
        return false;
    }
    const QString path = QFileInfo(QFile::decodeName(self.dli_fname)).absolutePath() + QLatin1Char('/')
        + QLatin1String(kScreensModule);
    // Kept open for the process's life.
    void* module = ::dlopen(QFile::encodeName(path).constData(), RTLD_NOW);
    if (!module) {
        qCritical("screens module: %s", ::dlerror());
        return false;
    }
    auto* install = reinterpret_cast<void (*)()>(::dlsym(module, kScreensEntry));
    if (!install) {
        qCritical("screens module: %s has no %s", qPrintable(path), kScreensEntry);
        return false;
    }
    install();
    return true;
}

} // namespace

extern "C" __attribute__((visibility("default"))) int main(int argc, char** argv)
{
    installAccountWindows();
    setScreensInstaller(&openScreensModule);
    // Through the launcher the edition is the launcher's; the version code is
    // always the module's own.
    QString identity = takeLauncherIdentity(argc, argv, launcherIdentity());
    if (identity.isNull())
        identity = programString(10000);
    return appMain(argc, argv, identity, programString(10001));
}
