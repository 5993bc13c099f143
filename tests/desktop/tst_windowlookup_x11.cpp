#include "AppHelper.h"

#include "PrivateXServer.h"

#include <QGuiApplication>
#include <QProcess>
#include <QWindow>
#include <QX11Info>
#include <QtTest>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

xcb_atom_t internAtom(const char* name)
{
    xcb_connection_t* c = QX11Info::connection();
    const auto cookie = xcb_intern_atom(c, false, static_cast<uint16_t>(std::strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, cookie, nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

// Plays the window manager: publishes a stacking list, bottom to top.
void setStackingList(const std::vector<xcb_window_t>& windows)
{
    xcb_connection_t* c = QX11Info::connection();
    const auto root = static_cast<xcb_window_t>(QX11Info::appRootWindow());
    const xcb_atom_t atom = internAtom("_NET_CLIENT_LIST_STACKING");
    if (windows.empty())
        xcb_delete_property(c, root, atom);
    else
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, root, atom, XCB_ATOM_WINDOW, 32,
            static_cast<uint32_t>(windows.size()), windows.data());
    // A round trip, so that the next look-up sees the change.
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

} // namespace

class TstWindowLookupX11 : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void topmostWindowOfThisProcess();
    void windowOfAnotherProcess();
    void noWindowForProcessWithoutOne();
    void windowManagerStackingListIsUsed();

private:
    unsigned long ownPid() const { return static_cast<unsigned long>(QCoreApplication::applicationPid()); }
    std::unique_ptr<QWindow> showWindow();
};

void TstWindowLookupX11::initTestCase()
{
    QVERIFY(QX11Info::isPlatformX11());
}

void TstWindowLookupX11::cleanup()
{
    setStackingList({});
}

std::unique_ptr<QWindow> TstWindowLookupX11::showWindow()
{
    auto window = std::make_unique<QWindow>();
    window->resize(100, 60);
    window->show();
    return window;
}

void TstWindowLookupX11::topmostWindowOfThisProcess()
{
    QCOMPARE(AppHelper::getHwndByProcessId(ownPid()), quintptr(0));
    auto lower = showWindow();
    QTRY_COMPARE(AppHelper::getHwndByProcessId(ownPid()), quintptr(lower->winId()));
    // Without a window manager the newest window is on top.
    auto upper = showWindow();
    QTRY_COMPARE(AppHelper::getHwndByProcessId(ownPid()), quintptr(upper->winId()));
    upper->hide();
    QTRY_COMPARE(AppHelper::getHwndByProcessId(ownPid()), quintptr(lower->winId()));
}

void TstWindowLookupX11::windowOfAnotherProcess()
{
    auto own = showWindow();
    QProcess helper;
    helper.start(QStringLiteral(DESKTOP_HELPER), { QStringLiteral("window") });
    QVERIFY(helper.waitForStarted());
    while (!helper.canReadLine())
        QVERIFY(helper.waitForReadyRead(10000));
    const QByteArray line = helper.readLine().trimmed();
    QVERIFY2(line.startsWith("window "), line.constData());
    const quintptr helperWindow = line.mid(7).toULongLong();
    QVERIFY(helperWindow != 0);

    const auto helperPid = static_cast<unsigned long>(helper.processId());
    QTRY_COMPARE(AppHelper::getHwndByProcessId(helperPid), helperWindow);
    QTRY_COMPARE(AppHelper::getHwndByProcessId(ownPid()), quintptr(own->winId()));

    helper.closeWriteChannel();
    QVERIFY(helper.waitForFinished());
    QTRY_COMPARE(AppHelper::getHwndByProcessId(helperPid), quintptr(0));
}

void TstWindowLookupX11::noWindowForProcessWithoutOne()
{
    auto own = showWindow();
    QProcess child;
    child.start(QStringLiteral(DESKTOP_HELPER), QStringList());
    QVERIFY(child.waitForFinished());
    QCOMPARE(AppHelper::getHwndByProcessId(static_cast<unsigned long>(child.processId())), quintptr(0));
    QCOMPARE(AppHelper::getHwndByProcessId(0), quintptr(0));
}

void TstWindowLookupX11::windowManagerStackingListIsUsed()
{
    auto first = showWindow();
    auto second = showWindow();
    QTRY_COMPARE(AppHelper::getHwndByProcessId(ownPid()), quintptr(second->winId()));

    // The window manager's order wins over the root's child order.
    setStackingList({ xcb_window_t(second->winId()), xcb_window_t(first->winId()) });
    QCOMPARE(AppHelper::getHwndByProcessId(ownPid()), quintptr(first->winId()));
    // Windows it does not list are not considered.
    setStackingList({ xcb_window_t(second->winId()) });
    QCOMPARE(AppHelper::getHwndByProcessId(ownPid()), quintptr(second->winId()));
}

PRIVATE_X_SERVER_TEST_MAIN(TstWindowLookupX11)
#include "tst_windowlookup_x11.moc"
