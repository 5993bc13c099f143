#include "GlobalShortcut.h"

#include <QtTest>

class TstGlobalShortcut : public QObject
{
    Q_OBJECT

private slots:
    void keyTable_data();
    void keyTable();
    void modifierTable_data();
    void modifierTable();
    void refusedWithoutX11();
};

void TstGlobalShortcut::keyTable_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<unsigned>("vk");

    const struct
    {
        const char* name;
        Qt::Key key;
        unsigned vk;
    } rows[] = {
        { "space", Qt::Key_Space, 32 },
        { "asterisk", Qt::Key_Asterisk, 106 },
        { "plus", Qt::Key_Plus, 107 },
        { "comma", Qt::Key_Comma, 108 },
        { "minus", Qt::Key_Minus, 109 },
        { "slash", Qt::Key_Slash, 111 },
        { "escape", Qt::Key_Escape, 27 },
        { "tab", Qt::Key_Tab, 9 },
        { "backtab", Qt::Key_Backtab, 9 },
        { "backspace", Qt::Key_Backspace, 8 },
        { "return", Qt::Key_Return, 13 },
        { "enter", Qt::Key_Enter, 13 },
        { "insert", Qt::Key_Insert, 45 },
        { "delete", Qt::Key_Delete, 46 },
        { "pause", Qt::Key_Pause, 19 },
        { "print", Qt::Key_Print, 42 },
        { "clear", Qt::Key_Clear, 12 },
        { "home", Qt::Key_Home, 36 },
        { "end", Qt::Key_End, 35 },
        { "left", Qt::Key_Left, 37 },
        { "up", Qt::Key_Up, 38 },
        { "right", Qt::Key_Right, 39 },
        { "down", Qt::Key_Down, 40 },
        { "page up", Qt::Key_PageUp, 33 },
        { "page down", Qt::Key_PageDown, 34 },
        { "F25 has none", Qt::Key_F25, 0 },
        { "period has none", Qt::Key_Period, 0 },
        { "unknown", Qt::Key_unknown, 0 },
    };
    for (const auto& row : rows)
        QTest::newRow(row.name) << int(row.key) << row.vk;
    for (int i = 0; i <= 9; ++i)
        QTest::addRow("digit %d", i) << int(Qt::Key_0 + i) << unsigned(48 + i);
    for (int i = 0; i < 26; ++i)
        QTest::addRow("letter %c", 'A' + i) << int(Qt::Key_A + i) << unsigned(65 + i);
    for (int i = 0; i < 24; ++i)
        QTest::addRow("F%d", i + 1) << int(Qt::Key_F1 + i) << unsigned(112 + i);
}

void TstGlobalShortcut::keyTable()
{
    QFETCH(int, key);
    QFETCH(unsigned, vk);
    QCOMPARE(GlobalShortcut::nativeKeycode(static_cast<Qt::Key>(key)), vk);
}

void TstGlobalShortcut::modifierTable_data()
{
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<unsigned>("bits");

    QTest::newRow("none") << int(Qt::NoModifier) << 0u;
    QTest::newRow("shift") << int(Qt::ShiftModifier) << 4u;
    QTest::newRow("control") << int(Qt::ControlModifier) << 2u;
    QTest::newRow("alt") << int(Qt::AltModifier) << 1u;
    QTest::newRow("meta") << int(Qt::MetaModifier) << 8u;
    QTest::newRow("control alt") << int(Qt::ControlModifier | Qt::AltModifier) << 3u;
    QTest::newRow("all") << int(Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier) << 15u;
    QTest::newRow("keypad is ignored") << int(Qt::KeypadModifier | Qt::ShiftModifier) << 4u;
}

void TstGlobalShortcut::modifierTable()
{
    QFETCH(int, modifiers);
    QFETCH(unsigned, bits);
    QCOMPARE(GlobalShortcut::nativeModifiers(Qt::KeyboardModifiers(modifiers)), bits);
}

void TstGlobalShortcut::refusedWithoutX11()
{
    GlobalShortcut* shortcut = GlobalShortcut::instance();
    QCOMPARE(GlobalShortcut::instance(), shortcut);
    QVERIFY(!shortcut->registerHotKey(QKeySequence(QStringLiteral("Ctrl+Alt+A"))));
    QVERIFY(!shortcut->registerHotKey(QKeySequence()));
    QVERIFY(!shortcut->unregisterHotKey(QKeySequence(QStringLiteral("Ctrl+Alt+A"))));
}

QTEST_MAIN(TstGlobalShortcut)
#include "tst_globalshortcut.moc"
