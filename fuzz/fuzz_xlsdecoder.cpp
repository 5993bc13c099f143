// libFuzzer entry for the .xls decoder (configure with -DQUORVEL_BUILD_FUZZ=ON
// and clang). FreeXL reads files only, so each input goes through a file.

#include "XlsDecoder.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = [] {
        char name[] = "/tmp/fuzz-xls-XXXXXX";
        const int fd = mkstemp(name);
        if (fd >= 0)
            close(fd);
        return std::string(name);
    }();
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);
    std::FILE* sink = std::fopen("/dev/null", "w");
    std::string error;
    XlsDecoder::decode(path.c_str(), false, sink, error);
    std::fclose(sink);
    return 0;
}
