// The service phone popup: the configured telephone and the working hours
// split at "$" into its two lines.
#include "ServicePhoneWnd.h"
#include "SessionData.h"

#include <QLabel>
#include <QtTest>

class TestServicePhoneWnd : public QObject
{
    Q_OBJECT

private slots:
    void configuredTexts_data();
    void configuredTexts();
    void shortListChangesNothing();
    void popupShape();
    void textsAreNeverCut_data();
    void textsAreNeverCut();
};

namespace {

QString textOf(const QWidget& window, const char* name)
{
    auto* label = window.findChild<QLabel*>(QLatin1String(name));
    return label ? label->text() : QStringLiteral("<missing>");
}

} // namespace

void TestServicePhoneWnd::configuredTexts_data()
{
    QTest::addColumn<QString>("phone");
    QTest::addColumn<QString>("hours");
    QTest::addColumn<QString>("tel");
    QTest::addColumn<QString>("line1");
    QTest::addColumn<QString>("line2");
    const QString form1 = QStringLiteral("周一至周五 09:00-19:00");
    const QString form2 = QStringLiteral("周六、周日 09:00-16:00");
    QTest::newRow("two lines") << "400-123-4567" << "Mon-Fri 9-18$Sat 9-12" << "400-123-4567" << "Mon-Fri 9-18"
                               << "Sat 9-12";
    QTest::newRow("no $ keeps the form's hours") << "400-1" << "every day 9-18" << "400-1" << form1 << form2;
    QTest::newRow("more than one $") << "400-2" << "a$b$c" << "400-2" << "a" << "b";
    QTest::newRow("empty parts kept") << "400-3" << "$late" << "400-3" << "" << "late";
    QTest::newRow("empty telephone") << "" << "x$y" << "" << "x" << "y";
}

void TestServicePhoneWnd::configuredTexts()
{
    QFETCH(QString, phone);
    QFETCH(QString, hours);
    SessionData::setServicePhone(phone);
    SessionData::setServiceWorkTime(hours);
    ServicePhoneWnd window;
    QTEST(textOf(window, "labelTel"), "tel");
    QTEST(textOf(window, "labelWorkTime"), "line1");
    QTEST(textOf(window, "labelWorkTime2"), "line2");
    QCOMPARE(textOf(window, "label1"), QStringLiteral("联系方式："));
    QCOMPARE(textOf(window, "label2"), QStringLiteral("工作时间："));
}

void TestServicePhoneWnd::shortListChangesNothing()
{
    SessionData::setServicePhone(QStringLiteral("400-9"));
    SessionData::setServiceWorkTime(QStringLiteral("a$b"));
    ServicePhoneWnd window;
    window.setTexts({ QStringLiteral("only a phone") });
    QCOMPARE(textOf(window, "labelTel"), QStringLiteral("400-9"));
    QCOMPARE(textOf(window, "labelWorkTime"), QStringLiteral("a"));
    window.setTexts({ QStringLiteral("111"), QStringLiteral("c$d") });
    QCOMPARE(textOf(window, "labelTel"), QStringLiteral("111"));
    QCOMPARE(textOf(window, "labelWorkTime2"), QStringLiteral("d"));
}

void TestServicePhoneWnd::popupShape()
{
    ServicePhoneWnd window;
    QVERIFY(window.width() >= 215 && window.height() >= 80);
    QCOMPARE(window.minimumSize(), window.maximumSize());
    QVERIFY(window.windowFlags().testFlag(Qt::Popup));
    QVERIFY(window.windowFlags().testFlag(Qt::FramelessWindowHint));
    // Shown and closed like any popup; making the native window is safe.
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.close();
    QVERIFY(!window.isVisible());
}

void TestServicePhoneWnd::textsAreNeverCut_data()
{
    QTest::addColumn<QString>("hours");
    QTest::newRow("the form's hours") << QString();
    QTest::newRow("longer hours from the server")
        << QStringLiteral("周一至周五 09:00-19:00（午休 12:00-13:30）$周六、周日及法定节假日 09:00-16:00");
}

void TestServicePhoneWnd::textsAreNeverCut()
{
    QFETCH(QString, hours);
    SessionData::setServicePhone(QStringLiteral("400-800-1234"));
    SessionData::setServiceWorkTime(hours);
    ServicePhoneWnd window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    for (const char* name : { "labelTel", "labelWorkTime", "labelWorkTime2" }) {
        auto* label = window.findChild<QLabel*>(QLatin1String(name));
        QVERIFY(label);
        const int needed = label->fontMetrics().horizontalAdvance(label->text());
        QVERIFY2(label->contentsRect().width() >= needed,
            qPrintable(QStringLiteral("%1: %2 of %3 px").arg(QLatin1String(name)).arg(label->width()).arg(needed)));
        QVERIFY2(label->geometry().right() < window.width() && label->geometry().bottom() < window.height(),
            qPrintable(QLatin1String(name)));
    }
    window.close();
}

QTEST_MAIN(TestServicePhoneWnd)
#include "tst_servicephonewnd.moc"
