/*
 * Pins how QVariantHelper::convert moves a QVariant into a typed target pointer. An invalid value
 * changes nothing, a supported value needs a target of matching type, and a map can also fill an
 * IMapConvertible record. Failures arrive as a thrown QString, with one text for value types that
 * are not supported at all and another for a supported value meeting the wrong target. The tests
 * catch that text through thrownText and then check that the target was left as it was.
 */
#include "QVariantHelper.h"
#include "QVariantMapWrapper.h"

#include <QDateTime>
#include <QTest>

namespace {

// Counts loadMap calls, so a test can tell a record that was never touched from one loaded with an
// empty map. Each load replaces the last map and does not merge into it.
class CountingRecord : public IMapConvertible
{
public:
    QMap<QString, QVariant> toMap() const override { return last; }
    void loadMap(const QMap<QString, QVariant>& map) override
    {
        ++loads;
        last = map;
    }
    int loads = 0;
    QVariantMap last;
};

// Both texts are compared in full, so they must match what convert throws character for character.
// %1 takes the name of the value's type.
const QString kUnsupported = QStringLiteral("QVariantHelper不支持类型%1的转换");
const QString kFailed = QStringLiteral("QVariantHelper::innerConvert(const QVariant & value, void * ptr) 转换失败！");

// Returns the thrown text, or a null string when convert succeeds, so a missing exception shows up
// as a failed comparison. An exception of another type is not caught here.
template <typename T> QString thrownText(const QVariant& value, T* out)
{
    try {
        QVariantHelper::convert(value, out);
    } catch (const QString& text) {
        return text;
    }
    return QString();
}

} // namespace

class tst_QVariantHelper : public QObject
{
    Q_OBJECT

private slots:
    void invalidLeavesTargetAlone();
    void scalarsOfTheirOwnType();
    void listIntoList();
    void mapIntoRecordAndMap();
    void unsupportedTypesThrow_data();
    void unsupportedTypesThrow();
    void mismatchedTargetsThrow_data();
    void mismatchedTargetsThrow();
};

void tst_QVariantHelper::invalidLeavesTargetAlone()
{
    CountingRecord record;
    QString text = QStringLiteral("keep");
    QVariantHelper::convert(QVariant(), &record);
    QVariantHelper::convert(QVariant(), &text);
    QCOMPARE(record.loads, 0);
    QCOMPARE(text, QStringLiteral("keep"));
}

void tst_QVariantHelper::scalarsOfTheirOwnType()
{
    int i = 0;
    qlonglong ll = 0;
    double d = 0;
    QString s = QStringLiteral("old");
    QVariantHelper::convert(QVariant(7), &i);
    // 1 << 40 does not fit in 32 bits; a detour through int would leave 0.
    QVariantHelper::convert(QVariant(qlonglong(1) << 40), &ll);
    QVariantHelper::convert(QVariant(2.5), &d);
    QVariantHelper::convert(QVariant(QStringLiteral("新的")), &s);
    QCOMPARE(i, 7);
    QCOMPARE(ll, qlonglong(1) << 40);
    QCOMPARE(d, 2.5);
    QCOMPARE(s, QStringLiteral("新的"));
}

void tst_QVariantHelper::listIntoList()
{
    QVariantList list { 1, QStringLiteral("x") };
    // The 9 must be gone afterwards: the list is replaced, not appended to.
    QVariantList out { 9 };
    QVariantHelper::convert(QVariant(list), &out);
    QCOMPARE(out, list);
}

void tst_QVariantHelper::mapIntoRecordAndMap()
{
    const QVariantMap map { { QStringLiteral("a"), 1 }, { QStringLiteral("b"), QStringLiteral("two") } };
    CountingRecord record;
    QVariantHelper::convert(QVariant(map), &record);
    QCOMPARE(record.loads, 1);
    QCOMPARE(record.last, map);

    // The old key must vanish too, since a plain map target is overwritten as a whole.
    QVariantMap plain { { QStringLiteral("old"), 0 } };
    QVariantHelper::convert(QVariant(map), &plain);
    QCOMPARE(plain, map);

    QVariantMapWrapper wrapper;
    QVariantHelper::convert(QVariant(map), &wrapper);
    QCOMPARE(wrapper.toMap(), map);
}

void tst_QVariantHelper::unsupportedTypesThrow_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("typeName");
    QTest::newRow("bool") << QVariant(true) << QStringLiteral("bool");
    QTest::newRow("uint") << QVariant(7u) << QStringLiteral("uint");
    QTest::newRow("qulonglong") << QVariant(quint64(7)) << QStringLiteral("qulonglong");
    // fromValue keeps the char type; the plain constructor would promote 'c' to int, which is
    // supported.
    QTest::newRow("char") << QVariant::fromValue('c') << QStringLiteral("char");
    QTest::newRow("QByteArray") << QVariant(QByteArray("x")) << QStringLiteral("QByteArray");
    QTest::newRow("QDateTime") << QVariant(QDateTime::currentDateTime()) << QStringLiteral("QDateTime");
    QTest::newRow("QStringList") << QVariant(QStringList { QStringLiteral("x") }) << QStringLiteral("QStringList");
}

void tst_QVariantHelper::unsupportedTypesThrow()
{
    QFETCH(QVariant, value);
    QFETCH(QString, typeName);
    CountingRecord record;
    QCOMPARE(thrownText(value, &record), kUnsupported.arg(typeName));
    QCOMPARE(record.loads, 0);
    // Rejected even when the target could hold it.
    bool flag = false;
    if (value.userType() == QMetaType::Bool)
        QCOMPARE(thrownText(value, &flag), kUnsupported.arg(typeName));
}

void tst_QVariantHelper::mismatchedTargetsThrow_data()
{
    QTest::addColumn<QVariant>("value");
    // QVariant itself could turn this text into 12, but convert demands the exact type and does no
    // parsing.
    QTest::newRow("text into int") << QVariant(QStringLiteral("12"));
    QTest::newRow("double into int") << QVariant(1.5);
    // 5 would fit into an int, yet the type of the value decides, not its size.
    QTest::newRow("long long into int") << QVariant(qlonglong(5));
    QTest::newRow("list into int") << QVariant(QVariantList { 1 });
    QTest::newRow("map into int") << QVariant(QVariantMap { { QStringLiteral("a"), 1 } });
}

void tst_QVariantHelper::mismatchedTargetsThrow()
{
    QFETCH(QVariant, value);
    int target = 42;
    QCOMPARE(thrownText(value, &target), kFailed);
    // The old 42 shows that nothing is written before the mismatch is found.
    QCOMPARE(target, 42);

    // A record is filled only from a map.
    if (value.userType() != QMetaType::QVariantMap) {
        CountingRecord record;
        QCOMPARE(thrownText(value, &record), kFailed);
        QCOMPARE(record.loads, 0);
    }
}

QTEST_GUILESS_MAIN(tst_QVariantHelper)
#include "tst_qvarianthelper.moc"
