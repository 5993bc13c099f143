// Stands in for the outside programs the client starts: appends one line per
// run to the file named by FAKE_PROGRAM_LOG (tab-separated arguments, the
// program's own path first) and exits with FAKE_PROGRAM_EXIT (default 0).
#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    const char* log = std::getenv("FAKE_PROGRAM_LOG");
    if (log && *log) {
        if (FILE* f = std::fopen(log, "a")) {
            for (int i = 0; i < argc; ++i)
                std::fprintf(f, "%s%s", i ? "\t" : "", argv[i]);
            std::fputc('\n', f);
            std::fclose(f);
        }
    }
    const char* code = std::getenv("FAKE_PROGRAM_EXIT");
    return code ? std::atoi(code) : 0;
}
