/*
 * Finds a program module near the launcher, loads it and runs its exported main in the same
 * process, handing back that main's result as the exit code. run cuts the configured texts to
 * their limits, tries the paths from modulePaths in order, and tells the reporter when the module
 * cannot be named, loaded or entered. The global identity pointer is set just before the module's
 * main starts and cleared once it returns or throws.
 */
#include "Launcher.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <cstdio>
#include <exception>

extern "C" {
__attribute__((visibility("default"))) const char* quorvel_launcher_identity = nullptr;
}

namespace {

using EntryPoint = int (*)(int, char**);

bool isFile(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool isContinuation(unsigned char c)
{
    return (c & 0xC0) == 0x80;
}

} // namespace

std::string Launcher::cutUtf8(const std::string& text, std::size_t chars)
{
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (isContinuation(static_cast<unsigned char>(text[i])))
            continue;
        // The cut falls on the first byte of the next character, so the last one kept has all its
        // bytes: one character out of two 3-byte ones ends at i = 3.
        if (count == chars)
            return text.substr(0, i);
        ++count;
    }
    return text;
}

std::string Launcher::cutUtf8Bytes(const std::string& text, std::size_t bytes)
{
    if (text.size() <= bytes)
        return text;
    std::size_t end = bytes;
    // Steps back out of a split character: with two 3-byte characters and bytes = 4, end moves
    // from 4 to 3.
    while (end > 0 && isContinuation(static_cast<unsigned char>(text[end])))
        --end;
    return text.substr(0, end);
}

std::vector<std::string> Launcher::modulePaths(const std::string& ownPath, const std::string& moduleName)
{
    const std::size_t slash = ownPath.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : ownPath.substr(0, slash);
    return { folder + "/" + moduleName, folder + "/bin/" + moduleName };
}

int Launcher::run(int argc, char** argv, const std::string& ownPath, const Strings& strings, const Reporter& report)
{
    const std::string moduleName = cutUtf8(strings.moduleName, kModuleNameChars);
    if (moduleName.empty()) {
        report("启动失败：缺少启动模块参数", std::string());
        return kNoModuleName;
    }

    // Never a bare name: the loader would search the system's folders.
    std::string path;
    for (const std::string& candidate : modulePaths(ownPath, moduleName)) {
        if (isFile(candidate)) {
            path = candidate;
            break;
        }
    }
    void* module = path.empty() ? nullptr : ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        // dlerror describes a failed dlopen, and none was tried when no path was found.
        const char* error = path.empty() ? "no such file beside the launcher" : ::dlerror();
        report(cutUtf8Bytes("启动失败：加载模块" + moduleName + "出错", kMessageBytes), error ? error : "");
        return kLoadFailed;
    }

    int result = kNoEntry;
    const std::string identity = cutUtf8(strings.identity, kIdentityChars);
    try {
        auto entry = reinterpret_cast<EntryPoint>(::dlsym(module, "main"));
        if (!entry) {
            report("启动失败：获取模块入口函数出错", std::string());
        } else {
            std::vector<char*> args(argv, argv + argc);
            std::string appended = identity;
            if (!appended.empty())
                args.push_back(appended.data());
            const int count = static_cast<int>(args.size());
            // Pushed after counting, since argv[argc] must be null but is no argument.
            args.push_back(nullptr);
            quorvel_launcher_identity = appended.empty() ? nullptr : appended.c_str();
            result = entry(count, args.data());
            quorvel_launcher_identity = nullptr;
        }
    } catch (...) {
        // appended is already destroyed here, so the pointer would dangle.
        quorvel_launcher_identity = nullptr;
        result = kNoEntry;
    }
    ::dlclose(module);
    return result;
}
