// Reads one .xls workbook and prints its cells (see XlsDecoder.h). The client
// runs it as a short-lived child, so a damaged file that upsets the decoder
// ends this process, never the client.

#include "XlsDecoder.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr rlim_t kMaxMemory = 2048ULL * 1024 * 1024;
constexpr rlim_t kMaxSeconds = 60;

void limit(int resource, rlim_t value)
{
    const rlimit limits { value, value };
    setrlimit(resource, &limits);
}

// The address space the process holds already: the program and its libraries,
// and in a sanitizer build the sanitizer's reservations (terabytes of shadow
// memory), which a fixed limit would leave no room beside. 0 when unknown.
rlim_t mappedBytes()
{
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    if (!statm)
        return 0;
    unsigned long long pages = 0;
    const bool read = std::fscanf(statm, "%llu", &pages) == 1;
    std::fclose(statm);
    const long pageSize = sysconf(_SC_PAGESIZE);
    return read && pageSize > 0 ? static_cast<rlim_t>(pages) * static_cast<rlim_t>(pageSize) : 0;
}

} // namespace

int main(int argc, char** argv)
{
    // No core files of the user's data; bounded memory and time.
    limit(RLIMIT_CORE, 0);
    // The decoder may grow by kMaxMemory beyond what is mapped at start.
    limit(RLIMIT_AS, mappedBytes() + kMaxMemory);
    limit(RLIMIT_CPU, kMaxSeconds);

    bool firstOnly = false;
    const char* path = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--first") == 0)
            firstOnly = true;
        else if (!path)
            path = argv[i];
    }
    if (!path) {
        std::fputs("usage: xlsreader [--first] FILE\n", stderr);
        return 64;
    }
    std::string error;
    const XlsDecoder::Result result = XlsDecoder::decode(path, firstOnly, stdout, error);
    std::fflush(stdout);
    if (result != XlsDecoder::Ok)
        std::fprintf(stderr, "%s\n", error.c_str());
    return result;
}
