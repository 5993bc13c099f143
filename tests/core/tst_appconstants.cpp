#include "AppConstants.h"
#include "ChatMessage.h"

#include <QTest>

class TestAppConstants : public QObject
{
    Q_OBJECT

private slots:
    void expressionCodes();
    void fileKinds_data();
    void fileKinds();
};

void TestAppConstants::expressionCodes()
{
    QCOMPARE(ChatExpressionCodes.size(), 11);
    QCOMPARE(AppConstants::expressionCode(0), QStringLiteral("[尴尬]"));
    QCOMPARE(AppConstants::expressionCode(7), QStringLiteral("[真棒]"));
    QCOMPARE(AppConstants::expressionCode(10), QStringLiteral("[正在忙]"));
    QVERIFY(AppConstants::expressionCode(11).isEmpty());
    QVERIFY(AppConstants::expressionCode(-1).isEmpty());
    for (int i = 0; i < ChatExpressionCodes.size(); ++i)
        QCOMPARE(AppConstants::expressionIndex(AppConstants::expressionCode(i)), i);
    QCOMPARE(AppConstants::expressionIndex(QStringLiteral(" [真棒]")), -1);
    QCOMPARE(AppConstants::expressionIndex(QString()), -1);
    QCOMPARE(QString::fromLatin1(AppConstants::kConfigFileName), QStringLiteral("config.ini"));
}

void TestAppConstants::fileKinds_data()
{
    QTest::addColumn<QString>("ext");
    QTest::addColumn<int>("kind");

    QTest::newRow("docx") << "docx" << 3;
    QTest::newRow("DOTM") << "DOTM" << 3;
    QTest::newRow("jpg") << "jpg" << 0;
    QTest::newRow("JPG") << "JPG" << 0;
    QTest::newRow("ico") << "ico" << 0;
    QTest::newRow("csv") << "csv" << 4;
    QTest::newRow("Xls") << "Xls" << 4;
    QTest::newRow("wma") << "wma" << 1;
    QTest::newRow("rmvb") << "rmvb" << 1;
    QTest::newRow("PDF") << "PDF" << 6;
    QTest::newRow("zip") << "zip" << 5;
    QTest::newRow("part of an entry") << "jp" << 5;
    QTest::newRow("with the dot") << ".jpg" << 5;
    QTest::newRow("empty") << "" << 5;
}

void TestAppConstants::fileKinds()
{
    QFETCH(QString, ext);
    QFETCH(int, kind);
    QCOMPARE(fileKindOfExt(ext), kind);
}

QTEST_GUILESS_MAIN(TestAppConstants)
#include "tst_appconstants.moc"
