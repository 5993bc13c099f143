// libFuzzer entry for the .xls decoder (configure with -DQUORVEL_BUILD_FUZZ=ON
// and clang). FreeXL reads files only, so each input goes through a file.
// What the decoder prints describes no sheet larger than either .xls format
// can hold, nor more cells in one sheet than the reading limit.

#include "SpreadsheetLimits.h"
#include "XlsDecoder.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

void checkOutput(const char* text, size_t size)
{
    long long rows = 0;
    long long cells = 0;
    for (size_t pos = 0; pos < size;) {
        size_t end = pos;
        while (end < size && text[end] != '\n')
            ++end;
        if (text[pos] == 'S') {
            rows = cells = 0;
        } else if (text[pos] == 'R') {
            long long fields = 0;
            for (size_t i = pos; i < end; ++i)
                fields += text[i] == '\t' ? 1 : 0;
            cells += fields;
            if (++rows > 65536 || fields > 256 || cells > SpreadsheetLimits::kMaxCells)
                std::abort();
        }
        pos = end + 1;
    }
}

} // namespace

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
    char* text = nullptr;
    size_t length = 0;
    std::FILE* sink = open_memstream(&text, &length);
    if (!sink)
        return 0;
    std::string error;
    XlsDecoder::decode(path.c_str(), false, sink, error);
    std::fclose(sink);
    checkOutput(text, length);
    std::free(text);
    return 0;
}
