// Runs a fuzz target's corpus through its entry point once, as libFuzzer does
// with a folder of inputs, but built by the normal compiler: an input that
// once found a fault crashes or aborts here again when the fault returns.
// Each input also runs under limits, so that a decoder which survives a
// hostile input only by luck (seconds of work, a gigabyte it happens to get)
// turns the replay red too: a processor time per input (not wall time, which
// a loaded machine stretches), and a budget of address space
// above what the program held before the first input (its peak, so that an
// allocation freed again still counts).
//   replay_<target> [--seconds=N] [--memory-mb=N] FOLDER_OR_FILE...
#include <sys/resource.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
// Defined by the targets that set up something once (a Qt application).
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define REPLAY_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define REPLAY_SANITIZED 1
#endif
#endif

namespace {

char g_input[4096];
unsigned g_seconds = 10;

void setTimer(unsigned seconds)
{
    itimerval timer {};
    timer.it_value.tv_sec = long(seconds);
    setitimer(ITIMER_PROF, &timer, nullptr);
}

void onAlarm(int)
{
    const char prefix[] = "time limit exceeded: ";
    (void)!write(2, prefix, sizeof prefix - 1);
    (void)!write(2, g_input, strlen(g_input));
    (void)!write(2, "\n", 1);
    _exit(3);
}

// A field of /proc/self/status in kB ("VmPeak", "VmSize"), or -1.
long long statusKb(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(status, line)) {
        if (line.compare(0, key.size(), key) == 0)
            return std::atoll(line.c_str() + key.size());
    }
    return -1;
}

} // namespace

int main(int argc, char** argv)
{
    long long budgetMb = 512;
    std::vector<std::filesystem::path> inputs;
    for (int i = 1; i < argc; ++i) {
        const std::string arg(argv[i]);
        if (arg.rfind("--seconds=", 0) == 0) {
            g_seconds = unsigned(std::atoi(arg.c_str() + 10));
            continue;
        }
        if (arg.rfind("--memory-mb=", 0) == 0) {
            budgetMb = std::atoll(arg.c_str() + 12);
            continue;
        }
        const std::filesystem::path path(arg);
        if (std::filesystem::is_directory(path)) {
            for (const auto& entry : std::filesystem::directory_iterator(path)) {
                if (entry.is_regular_file())
                    inputs.push_back(entry.path());
            }
        } else {
            inputs.push_back(path);
        }
    }
    std::sort(inputs.begin(), inputs.end());
    int fakeArgc = 1;
    char** fakeArgv = argv;
    if (LLVMFuzzerInitialize)
        LLVMFuzzerInitialize(&fakeArgc, &fakeArgv);
    // Targets that set up on their first input do so here, before the baseline.
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(""), 0);
    const long long baselineKb = statusKb("VmPeak");
#ifndef REPLAY_SANITIZED
    // A hard stop well above the budget: an input that would take the
    // machine's memory fails its allocations instead.
    if (budgetMb > 0) {
        const long long sizeKb = statusKb("VmSize");
        const rlim_t limit = rlim_t(sizeKb + 4 * budgetMb * 1024) * 1024;
        const rlimit address { limit, limit };
        setrlimit(RLIMIT_AS, &address);
    }
#endif
    std::signal(SIGPROF, onAlarm);
    for (const auto& input : inputs) {
        std::ifstream file(input, std::ios::binary);
        const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        std::snprintf(g_input, sizeof g_input, "%s", input.c_str());
        std::printf("%s (%zu bytes)\n", input.c_str(), bytes.size());
        std::fflush(stdout);
        if (g_seconds > 0)
            setTimer(g_seconds);
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        setTimer(0);
        const long long peakKb = statusKb("VmPeak");
        if (budgetMb > 0 && baselineKb >= 0 && peakKb - baselineKb > budgetMb * 1024) {
            std::fprintf(stderr, "memory limit exceeded: %s took the address space to %lld MB above the start\n",
                input.c_str(), (peakKb - baselineKb) / 1024);
            return 4;
        }
    }
    std::printf("replayed %zu inputs\n", inputs.size());
    // An empty corpus is a mistake in the set-up, not a pass.
    return inputs.empty() ? 1 : 0;
}
