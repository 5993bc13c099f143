#include "HVConfiger.h"
#include "SessionData.h"

#include <QTest>
#include <QThread>

#include <atomic>

class TestSessionData : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void groupSuffix_data();
    void groupSuffix();
    void readersSeeWholeValues();
};

void TestSessionData::cleanup()
{
    HVConfiger::instance()->setSingleGroup(QString());
    SessionData::setUserInfo(UserInfo());
    SessionData::setAccessToken(QString());
}

void TestSessionData::groupSuffix_data()
{
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("received");
    QTest::addColumn<QString>("stored");

    QTest::newRow("no single group") << ""
                                     << "12"
                                     << "12";
    QTest::newRow("single group") << "7"
                                  << "12"
                                  << "12a7";
    QTest::newRow("already suffixed") << "7"
                                      << "12a7"
                                      << "12a7";
    QTest::newRow("empty id in single group") << "7"
                                              << ""
                                              << "a7";
}

void TestSessionData::groupSuffix()
{
    QFETCH(QString, group);
    QFETCH(QString, received);
    QFETCH(QString, stored);

    HVConfiger::instance()->setSingleGroup(group);
    UserInfo user;
    user.id = 3;
    user.buID = received;
    SessionData::setUserInfo(user);
    QCOMPARE(SessionData::getUserInfo().buID, stored);
    QCOMPARE(SessionData::getUserInfo().id, 3);

    // Storing the stored user again does not add a second suffix.
    SessionData::setUserInfo(SessionData::getUserInfo());
    QCOMPARE(SessionData::getUserInfo().buID, stored);
}

void TestSessionData::readersSeeWholeValues()
{
    // A writer replaces the user and token while a reader checks that every
    // copy it gets belongs to one write (id, organID and name match).
    std::atomic<bool> stop { false };
    std::atomic<int> torn { 0 };
    QThread* reader = QThread::create([&] {
        while (!stop.load()) {
            const UserInfo user = SessionData::getUserInfo();
            if (user.organID != user.id * 10 || user.userName != QString::number(user.id))
                ++torn;
            const QString token = SessionData::getAccessToken();
            if (!token.isEmpty() && !token.startsWith(QLatin1String("token-")))
                ++torn;
        }
    });
    reader->start();
    for (int i = 1; i <= 20000; ++i) {
        UserInfo user;
        user.id = i;
        user.organID = i * 10;
        user.userName = QString::number(i);
        SessionData::setUserInfo(user);
        SessionData::setAccessToken(QStringLiteral("token-%1").arg(i));
    }
    stop = true;
    QVERIFY(reader->wait(10000));
    delete reader;
    QCOMPARE(torn.load(), 0);
    QCOMPARE(SessionData::getUserInfo().id, 20000);
}

QTEST_GUILESS_MAIN(TestSessionData)
#include "tst_sessiondata.moc"
