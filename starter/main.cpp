// The launcher: no window of its own; everything the user sees comes from the
// program module's main, except a start-up failure.
#include "Launcher.h"
#include "ProgramStrings.h"

#include <QApplication>
#include <QMessageBox>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits.h>
#include <unistd.h>

namespace {

std::string ownPath()
{
    char buffer[PATH_MAX] = {};
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
}

bool displayAvailable()
{
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (platform && (std::strcmp(platform, "offscreen") == 0 || std::strcmp(platform, "minimal") == 0))
        return false;
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (display && *display) || (wayland && *wayland);
}

// Standard error always; a box without owner and with one OK button when
// there is a display to show it on.
void report(int argc, char** argv, const std::string& message, const std::string& detail)
{
    std::fprintf(stderr, "starter: %s%s%s\n", message.c_str(), detail.empty() ? "" : ": ", detail.c_str());
    if (!displayAvailable())
        return;
    int count = argc;
    QApplication app(count, argv);
    QMessageBox box(QMessageBox::NoIcon, QString(), QString::fromStdString(message), QMessageBox::Ok);
    box.exec();
}

} // namespace

int main(int argc, char** argv)
{
    Launcher::Strings strings;
    strings.moduleName = programString(10000).toStdString();
    strings.identity = programString(10001).toStdString();
    return Launcher::run(argc, argv, ownPath(), strings,
        [argc, argv](const std::string& message, const std::string& detail) {
            report(argc, argv, message, detail);
        });
}
