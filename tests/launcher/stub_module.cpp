// Program modules for the launcher's tests. The normal one writes where it was
// loaded from and every argument it got, each as its length and its bytes, to
// the file named by STUB_RECORD and returns STUB_RESULT.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#if defined(STUB_THROWS)
extern "C" __attribute__((visibility("default"))) int main(int, char**)
{
    throw std::runtime_error("the program failed");
}
#elif defined(STUB_WITHOUT_MAIN)
extern "C" __attribute__((visibility("default"))) int not_main(int, char**)
{
    return 0;
}
#else
extern "C" __attribute__((visibility("default"))) int main(int argc, char** argv)
{
    if (const char* record = std::getenv("STUB_RECORD")) {
        if (FILE* f = std::fopen(record, "wb")) {
            Dl_info info {};
            ::dladdr(reinterpret_cast<void*>(&main), &info);
            std::fprintf(f, "%s\n%d\n", info.dli_fname ? info.dli_fname : "", argc);
            for (int i = 0; i < argc; ++i) {
                std::fprintf(f, "%zu:", std::strlen(argv[i]));
                std::fwrite(argv[i], 1, std::strlen(argv[i]), f);
                std::fputc('\n', f);
            }
            std::fprintf(f, "%s\n", argv[argc] ? "unterminated" : "terminated");
            std::fclose(f);
        }
    }
    const char* result = std::getenv("STUB_RESULT");
    return result ? std::atoi(result) : 0;
}
#endif
