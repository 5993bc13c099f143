// A second copy of the program for the desktop tests: holds an account key,
// crashes on request, loads a font before the application exists, or shows
// a window. Prints one line when it is ready.
#include "AppHelper.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QTextStream>
#include <QWindow>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <string>
#include <sys/mman.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

void say(const QString& line)
{
    std::cout << line.toStdString() << std::endl;
}

// Blocks until the test closes our standard input.
void waitForStdinEof()
{
    std::string line;
    while (std::getline(std::cin, line)) { }
}

char g_actionMarker[4096];

void crashAction()
{
    const int fd = ::open(g_actionMarker, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) {
        ::write(fd, "ran\n", 4);
        ::close(fd);
    }
}

// A write to a page without access: a real SIGSEGV at every optimisation
// level, where a null write is undefined and may be dropped.
void segfault()
{
    void* page = ::mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (page == MAP_FAILED)
        ::abort();
    *static_cast<volatile int*>(page) = 1;
}

QStringList applicationFamilies()
{
    QStringList families;
    for (int id = 0; id < 16; ++id)
        families += QFontDatabase::applicationFontFamilies(id);
    return families;
}

} // namespace

int main(int argc, char** argv)
{
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();

    if (mode == QLatin1String("hold") && argc > 3) {
        // hold KEY TEXT
        QCoreApplication app(argc, argv);
        const bool ok = AppHelper::registerKeyInSharedMemory(QString::fromUtf8(argv[2]), QString::fromUtf8(argv[3]));
        say(QStringLiteral("registered %1").arg(ok ? 1 : 0));
        waitForStdinEof();
        AppHelper::unregisterKeyInSharedMemory();
        return 0;
    }

    if (mode == QLatin1String("crash") && argc > 3) {
        // crash main|thread|abort KEY
        const rlimit noCore { 0, 0 };
        ::setrlimit(RLIMIT_CORE, &noCore);
        QCoreApplication app(argc, argv);
        const QByteArray marker = qgetenv("QUORVEL_HOME") + "/action-ran";
        qstrncpy(g_actionMarker, marker.constData(), sizeof g_actionMarker);
        AppHelper::registerKeyInSharedMemory(QString::fromUtf8(argv[3]), QString());
        AppHelper::setUnhandledExceptionFilter(&crashAction);
        const QByteArray how = argv[2];
        if (how == "thread") {
            std::thread worker(&segfault);
            worker.join();
        } else if (how == "abort") {
            std::abort();
        } else {
            segfault();
        }
        return 0;
    }

    if (mode == QLatin1String("crash-traced") && argc > 2) {
        // crash-traced KEY: a copy that crashes while this process traces it,
        // as a debugger would. Prints how the copy ended.
        const pid_t child = ::fork();
        if (child == 0) {
            ::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
            ::raise(SIGSTOP);
            const rlimit noCore{0, 0};
            ::setrlimit(RLIMIT_CORE, &noCore);
            QCoreApplication app(argc, argv);
            const QByteArray marker = qgetenv("QUORVEL_HOME") + "/action-ran";
            qstrncpy(g_actionMarker, marker.constData(), sizeof g_actionMarker);
            AppHelper::registerKeyInSharedMemory(QString::fromUtf8(argv[2]), QString());
            AppHelper::setUnhandledExceptionFilter(&crashAction);
            segfault();
            ::_exit(0);
        }
        int status = 0;
        while (::waitpid(child, &status, 0) == child) {
            if (WIFSTOPPED(status)) {
                const int sig = WSTOPSIG(status);
                ::ptrace(PTRACE_CONT, child, nullptr, sig == SIGSTOP ? 0 : sig);
                continue;
            }
            say(WIFSIGNALED(status) ? QStringLiteral("signal %1").arg(WTERMSIG(status)) : QStringLiteral("exit"));
            return 0;
        }
        return 1;
    }

    if (mode == QLatin1String("font") && argc > 2) {
        // font FILE: added before the application exists.
        const QString file = QString::fromLocal8Bit(argv[2]);
        AppHelper::addFont(QString(), file);
        QGuiApplication app(argc, argv);
        say(QStringLiteral("loaded: ") + applicationFamilies().join(QLatin1Char('|')));
        AppHelper::removeFont(QString(), file);
        say(QStringLiteral("removed: ") + applicationFamilies().join(QLatin1Char('|')));
        return 0;
    }

    if (mode == QLatin1String("window")) {
        QGuiApplication app(argc, argv);
        QWindow window;
        window.resize(120, 80);
        window.show();
        app.processEvents();
        say(QStringLiteral("window %1").arg(window.winId()));
        std::thread([&app] {
            waitForStdinEof();
            QMetaObject::invokeMethod(&app, &QCoreApplication::quit, Qt::QueuedConnection);
        }).detach();
        return app.exec();
    }

    std::fprintf(stderr, "usage: desktop_helper hold|crash|font|window ...\n");
    return 2;
}
