#include "GlobalShortcut.h"

#include "PrivateXServer.h"

#include <QGuiApplication>
#include <QProcess>
#include <QX11Info>
#include <QtTest>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <X11/keysym.h>

#include <cstdlib>

namespace {

struct Press
{
    int type;
    int key;
    int modifiers;
    quint32 virtualKey;
    quint32 nativeModifiers;
};

bool xdotool(const QStringList& args)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), args);
    return process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

bool pressKeys(const QString& keys)
{
    return xdotool({ QStringLiteral("key"), keys });
}

} // namespace

class TstGlobalShortcutX11 : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void pressedHotKeyIsReported();
    void lockKeysDoNotMatter_data();
    void lockKeysDoNotMatter();
    void unregisteredHotKeyNoLongerArrives();
    void collidingIdsShareOneEntry();
    void combinationHeldElsewhereIsRefused();

private:
    QList<Press> m_presses;
    QList<QKeySequence> m_registered;

    bool registerKey(const QString& text)
    {
        const QKeySequence sequence(text);
        if (!GlobalShortcut::instance()->registerHotKey(sequence))
            return false;
        m_registered << sequence;
        return true;
    }
};

void TstGlobalShortcutX11::initTestCase()
{
    QVERIFY(QX11Info::isPlatformX11());
    connect(GlobalShortcut::instance(), &GlobalShortcut::keyPress, this, [this](QKeyEvent event) {
        m_presses << Press { int(event.type()), event.key(), int(event.modifiers()), event.nativeVirtualKey(),
            event.nativeModifiers() };
    });
}

void TstGlobalShortcutX11::init()
{
    m_presses.clear();
}

void TstGlobalShortcutX11::cleanup()
{
    for (const QKeySequence& sequence : qAsConst(m_registered))
        GlobalShortcut::instance()->unregisterHotKey(sequence);
    m_registered.clear();
}

void TstGlobalShortcutX11::pressedHotKeyIsReported()
{
    QVERIFY(registerKey(QStringLiteral("Ctrl+Alt+A")));
    QVERIFY(pressKeys(QStringLiteral("ctrl+alt+a")));
    QTRY_COMPARE(m_presses.size(), 1);

    const Press press = m_presses.first();
    QCOMPARE(press.type, GlobalShortcut::kHotKeyEventType);
    QCOMPARE(press.key, int(Qt::Key_A));
    QCOMPARE(press.modifiers, int(Qt::ControlModifier | Qt::AltModifier));
    QCOMPARE(press.virtualKey, 65u);
    QCOMPARE(press.nativeModifiers, 3u);
}

void TstGlobalShortcutX11::lockKeysDoNotMatter_data()
{
    QTest::addColumn<QString>("lockKey");
    QTest::newRow("caps lock") << "Caps_Lock";
    QTest::newRow("num lock") << "Num_Lock";
}

void TstGlobalShortcutX11::lockKeysDoNotMatter()
{
    QFETCH(QString, lockKey);
    QVERIFY(registerKey(QStringLiteral("Ctrl+Shift+F5")));
    QVERIFY(pressKeys(lockKey));
    QVERIFY(pressKeys(QStringLiteral("ctrl+shift+F5")));
    QVERIFY(pressKeys(lockKey));
    QTRY_COMPARE(m_presses.size(), 1);
    QCOMPARE(m_presses.first().key, int(Qt::Key_F5));
    QCOMPARE(m_presses.first().modifiers, int(Qt::ControlModifier | Qt::ShiftModifier));
}

void TstGlobalShortcutX11::unregisteredHotKeyNoLongerArrives()
{
    QVERIFY(registerKey(QStringLiteral("Ctrl+Alt+A")));
    QVERIFY(registerKey(QStringLiteral("Ctrl+Alt+Z")));
    QVERIFY(GlobalShortcut::instance()->unregisterHotKey(QKeySequence(QStringLiteral("Ctrl+Alt+A"))));

    // Events arrive in order: once Z is in, an A pressed before it would be too.
    QVERIFY(pressKeys(QStringLiteral("ctrl+alt+a")));
    QVERIFY(pressKeys(QStringLiteral("ctrl+alt+z")));
    QTRY_COMPARE(m_presses.size(), 1);
    QCOMPARE(m_presses.first().key, int(Qt::Key_Z));
}

void TstGlobalShortcutX11::collidingIdsShareOneEntry()
{
    // A alone and Shift+E both have id 65: the later combination is reported.
    QVERIFY(registerKey(QStringLiteral("A")));
    QVERIFY(registerKey(QStringLiteral("Shift+E")));
    QVERIFY(pressKeys(QStringLiteral("a")));
    QTRY_COMPARE(m_presses.size(), 1);
    QCOMPARE(m_presses.first().key, int(Qt::Key_E));
    QCOMPARE(m_presses.first().modifiers, int(Qt::ShiftModifier));
    QCOMPARE(m_presses.first().virtualKey, 69u);
}

void TstGlobalShortcutX11::combinationHeldElsewhereIsRefused()
{
    // Another client grabs Ctrl+Alt+B first.
    xcb_connection_t* other = xcb_connect(nullptr, nullptr);
    QVERIFY(!xcb_connection_has_error(other));
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(other)).data->root;
    xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(other);
    xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, XK_b);
    QVERIFY(codes);
    xcb_generic_error_t* error = xcb_request_check(other,
        xcb_grab_key_checked(
            other, 0, root, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1, codes[0], XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    QVERIFY(!error);
    std::free(codes);
    xcb_key_symbols_free(symbols);

    QVERIFY(!registerKey(QStringLiteral("Ctrl+Alt+B")));
    // Nothing half-grabbed stays behind: once the other client is gone the
    // combination can be had.
    xcb_disconnect(other);
    QTRY_VERIFY(registerKey(QStringLiteral("Ctrl+Alt+B")));
    QVERIFY(pressKeys(QStringLiteral("ctrl+alt+b")));
    QTRY_COMPARE(m_presses.size(), 1);
    QCOMPARE(m_presses.first().key, int(Qt::Key_B));
}

PRIVATE_X_SERVER_TEST_MAIN(TstGlobalShortcutX11)
#include "tst_globalshortcut_x11.moc"
