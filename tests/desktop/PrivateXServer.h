#pragma once

// An Xvfb of the test program's own, started before the application object:
// these tests press keys and change root-window properties, which must not
// reach the windows of other tests on a shared display.

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

class PrivateXServer final
{
public:
    PrivateXServer() = default;
    PrivateXServer(const PrivateXServer&) = delete;
    PrivateXServer& operator=(const PrivateXServer&) = delete;

    ~PrivateXServer()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
    }

    // Starts Xvfb and points DISPLAY at it; Xvfb picks a free display and
    // reports it on a pipe once it accepts connections.
    bool start()
    {
        int fds[2];
        if (::pipe(fds) != 0)
            return false;
        m_pid = ::fork();
        if (m_pid < 0)
            return false;
        if (m_pid == 0) {
            ::close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
                static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(fds[1]);
        std::string display;
        pollfd pfd { fds[0], POLLIN, 0 };
        while (display.find('\n') == std::string::npos) {
            if (::poll(&pfd, 1, 20000) <= 0)
                break;
            char buf[32];
            const ssize_t n = ::read(fds[0], buf, sizeof buf);
            if (n <= 0)
                break;
            display.append(buf, static_cast<size_t>(n));
        }
        ::close(fds[0]);
        const size_t end = display.find('\n');
        if (end == std::string::npos || end == 0)
            return false;
        m_display = ":" + display.substr(0, end);
        ::setenv("DISPLAY", m_display.c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
        return true;
    }

    const std::string& display() const { return m_display; }

private:
    pid_t m_pid = -1;
    std::string m_display;
};

// main() for a Qt Test class that needs its own X server.
#define PRIVATE_X_SERVER_TEST_MAIN(TestClass)                                                                          \
    int main(int argc, char** argv)                                                                                    \
    {                                                                                                                  \
        PrivateXServer server;                                                                                         \
        if (!server.start()) {                                                                                         \
            std::fprintf(stderr, "cannot start Xvfb\n");                                                               \
            return 1;                                                                                                  \
        }                                                                                                              \
        QGuiApplication app(argc, argv);                                                                               \
        TestClass test;                                                                                                \
        QTEST_SET_MAIN_SOURCE_PATH                                                                                     \
        return QTest::qExec(&test, argc, argv);                                                                        \
    }
