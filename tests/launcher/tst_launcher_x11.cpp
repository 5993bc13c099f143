// The client started through the launcher on a real X server: its login
// window carries the launcher's edition title, not the program module's.
#include "AppHelper.h"
#include "TestHome.h"

#include <QProcess>
#include <QtTest>

#include <xcb/xcb.h>

namespace {

// The window's _NET_WM_NAME (UTF-8), read on a connection of our own.
QString windowTitle(quintptr window)
{
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        // xcb_connect returns a connection object even when it fails, and that object still has to
        // be released.
        xcb_disconnect(c);
        return QString();
    }
    // Asks the server for an atom's number, creating the atom if it is missing. The reply is
    // allocated by xcb and freed here; no reply gives XCB_ATOM_NONE.
    auto intern = [c](const char* name) {
        xcb_intern_atom_reply_t* reply
            = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(strlen(name)), name), nullptr);
        const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        free(reply);
        return atom;
    };
    const xcb_atom_t name = intern("_NET_WM_NAME");
    const xcb_atom_t utf8 = intern("UTF8_STRING");
    QString title;
    // The length is counted in 32-bit units, so 1024 allows up to 4096 bytes of title.
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        c, xcb_get_property(c, 0, static_cast<xcb_window_t>(window), name, utf8, 0, 1024), nullptr);
    if (reply) {
        // The property's bytes have no closing null, so the length must be passed along.
        title = QString::fromUtf8(static_cast<const char*>(xcb_get_property_value(reply)),
            xcb_get_property_value_length(reply));
        free(reply);
    }
    xcb_disconnect(c);
    return title;
}

} // namespace

class TstLauncherX11 : public QObject
{
    Q_OBJECT

private slots:
    void loginWindowShowsTheLauncherEdition();
};

void TstLauncherX11::loginWindowShowsTheLauncherEdition()
{
    // Declared before the process, so it is destroyed after it and the home folder outlives the
    // client.
    TestHome home;
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QUORVEL_HOME"), home.path());
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(QStringLiteral(STARTER_PROGRAM), { QStringLiteral("skip_update") });
    QVERIFY(program.waitForStarted());

    quintptr window = 0;
    // The macro repeats the assignment until a window appears, and the last value stays in window
    // for the title check. Searching by the launcher's process id works because the module's main
    // runs inside the launcher's process.
    QTRY_VERIFY_WITH_TIMEOUT((window = AppHelper::getHwndByProcessId(program.processId())) != 0, 60000);
    // Polled as well, since a window can exist before its title is set.
    QTRY_COMPARE_WITH_TIMEOUT(windowTitle(window), QStringLiteral("任选购"), 20000);

    program.terminate();
    // Asks the client to close first and kills it only if it is still running after 20 seconds.
    if (!program.waitForFinished(20000)) {
        program.kill();
        program.waitForFinished();
    }
}

QTEST_MAIN(TstLauncherX11)
#include "tst_launcher_x11.moc"
