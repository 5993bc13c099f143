// The main program's compiled-in identity record and version code read the way
// start-up reads them.
#include "ProgramStrings.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

class TestIdentity : public QObject
{
    Q_OBJECT

private slots:
    void identityRecordParses();
    void versionCodeIsANumber();
    void otherIdsAreEmpty();
};

void TestIdentity::identityRecordParses()
{
    QString record = programString(10000);
    QVERIFY(!record.contains(QLatin1Char('"')));
    // Written with apostrophes, which start-up turns into double quotes.
    record.replace(QLatin1Char('\''), QLatin1Char('"'));
    QJsonParseError error {};
    const QJsonObject identity = QJsonDocument::fromJson(record.toUtf8(), &error).object();
    QCOMPARE(error.error, QJsonParseError::NoError);
    QCOMPARE(identity.value("AppCode").toString(), QStringLiteral("KDW"));
    QVERIFY(identity.value("AppKey").toString().endsWith(QLatin1String("/kdw")));
    QCOMPARE(identity.value("AppTitle").toString(), QStringLiteral(" 易采汇"));
    QCOMPARE(identity.value("AppSlogan").toString(), QStringLiteral(" 易采汇"));
    QCOMPARE(identity.value("AppGroup").toString(), QStringLiteral("213"));
    // The string table entry holds at most 999 bytes.
    QVERIFY(programString(10000).toLocal8Bit().size() <= 999);
}

void TestIdentity::versionCodeIsANumber()
{
    bool ok = false;
    QCOMPARE(programString(10001).toInt(&ok), 100);
    QVERIFY(ok);
}

void TestIdentity::otherIdsAreEmpty()
{
    QVERIFY(programString(10002).isEmpty());
    QVERIFY(programString(0).isEmpty());
}

QTEST_GUILESS_MAIN(TestIdentity)
#include "tst_identity.moc"
