// Stands in for the outside programs the client starts: appends one line per
// run to the file named by FAKE_PROGRAM_LOG (tab-separated arguments, the
// program's own path first) and exits with FAKE_PROGRAM_EXIT (default 0).
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace {

bool writeAll(int fd, const std::string& text)
{
    const char* p = text.data();
    size_t left = text.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n <= 0)
            return false;
        p += n;
        left -= size_t(n);
    }
    return true;
}

// Tests wait for the log to appear and then read it: the first run creates it
// with its whole line (written aside, then linked into place), later runs
// append theirs in one write.
void record(const char* log, const std::string& line)
{
    const std::string aside = std::string(log) + ".part" + std::to_string(::getpid());
    const int tmp = ::open(aside.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (tmp >= 0) {
        const bool written = writeAll(tmp, line);
        ::close(tmp);
        const bool created = written && ::link(aside.c_str(), log) == 0;
        ::unlink(aside.c_str());
        if (created)
            return;
    }
    const int fd = ::open(log, O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (fd >= 0) {
        writeAll(fd, line);
        ::close(fd);
    }
}

} // namespace

int main(int argc, char** argv)
{
    const char* log = std::getenv("FAKE_PROGRAM_LOG");
    if (log && *log) {
        std::string line;
        for (int i = 0; i < argc; ++i) {
            if (i)
                line += '\t';
            line += argv[i];
        }
        line += '\n';
        record(log, line);
    }
    const char* code = std::getenv("FAKE_PROGRAM_EXIT");
    return code ? std::atoi(code) : 0;
}
