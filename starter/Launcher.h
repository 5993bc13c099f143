#pragma once

#include <functional>
#include <string>
#include <vector>

// Loads the program module and calls its exported main with the launcher's
// arguments and, when there is one, the launcher's identity record appended.
class Launcher final
{
public:
    // Exit codes of the launcher's own failures.
    static constexpr int kNoModuleName = -1;
    static constexpr int kLoadFailed = -2;
    static constexpr int kNoEntry = -3;

    // The string table's buffers: 100 and 1000 characters with the terminator.
    static constexpr std::size_t kModuleNameChars = 99;
    static constexpr std::size_t kIdentityChars = 999;
    // The message buffer: 100 bytes with the terminator.
    static constexpr std::size_t kMessageBytes = 99;

    struct Strings
    {
        std::string moduleName; // string 10000 (UTF-8)
        std::string identity;   // string 10001 (UTF-8)
    };

    // Receives each failure text (UTF-8); detail is the loader's own words.
    using Reporter = std::function<void(const std::string& message, const std::string& detail)>;

    // ownPath: the launcher's own file. The module is loaded by absolute path,
    // from beside the launcher first, then from the bin folder beside it.
    static int run(int argc, char** argv, const std::string& ownPath, const Strings& strings, const Reporter& report);

    // The absolute paths tried for a module name, in order.
    static std::vector<std::string> modulePaths(const std::string& ownPath, const std::string& moduleName);

    // At most `chars` characters of a UTF-8 text, never ending inside one.
    static std::string cutUtf8(const std::string& text, std::size_t chars);
    // At most `bytes` bytes of a UTF-8 text, never ending inside a character.
    static std::string cutUtf8Bytes(const std::string& text, std::size_t bytes);
};

// While main runs: the identity text the launcher appended as main's last
// argument, null when it appended none. The program module looks it up in
// the running executable to tell a start through the launcher from a direct
// one.
extern "C" const char* quorvel_launcher_identity;
