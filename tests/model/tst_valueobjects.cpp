#include "RecordRegistry.h"

#include <QJsonDocument>
#include <QSet>
#include <QTest>

namespace {

// A value unlike the default for every entry, distinct per key, so that a
// key read into the wrong member or not read at all shows up. Empty lists get
// one text element; a list of records then comes back with one default
// record, which the next round fills in turn.
QVariant sampleValue(const QString& key, const QVariant& value, int round);

QVariantMap sampleMap(const QVariantMap& map, int round)
{
    QVariantMap out;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        out.insert(it.key(), sampleValue(it.key(), it.value(), round));
    return out;
}

QVariant sampleValue(const QString& key, const QVariant& value, int round)
{
    const int distinct = int(qHash(key) % 100000) + round + 1;
    switch (value.userType()) {
    case QMetaType::QString: {
        // Identifiers held as decimal text only take numbers.
        bool numeric = false;
        value.toString().toLongLong(&numeric);
        if (numeric)
            return QString::number(distinct);
        return QStringLiteral("%1-%2").arg(key).arg(round);
    }
    case QMetaType::Int:
        return distinct;
    case QMetaType::UInt:
        return uint(distinct);
    case QMetaType::LongLong:
        return qlonglong(5000000000LL + distinct);
    case QMetaType::Double:
        return distinct + 0.5;
    case QMetaType::Bool:
        return !value.toBool();
    case QMetaType::QVariantMap: {
        const QVariantMap nested = value.toMap();
        if (nested.isEmpty())
            return QVariantMap { { QStringLiteral("free"), key } };
        return sampleMap(nested, round);
    }
    case QMetaType::QVariantList: {
        const QVariantList list = value.toList();
        if (list.isEmpty())
            return QVariantList { QStringLiteral("%1-item").arg(key) };
        QVariantList out;
        for (const QVariant& element : list)
            out << sampleValue(key, element, round);
        return out;
    }
    default:
        return value;
    }
}

// The map with the value at a path ("key" or "list.key", through lists of
// maps and nested maps) replaced by the empty value of its type.
QVariant blanked(const QVariant& value, const QStringList& path)
{
    if (path.isEmpty())
        return QVariant(value.userType(), nullptr);
    if (value.userType() == QMetaType::QVariantList) {
        QVariantList out;
        for (const QVariant& element : value.toList())
            out << blanked(element, path);
        return out;
    }
    if (value.userType() != QMetaType::QVariantMap)
        return value;
    QVariantMap map = value.toMap();
    const QString key = path.first();
    if (map.contains(key))
        map.insert(key, blanked(map.value(key), path.mid(1)));
    return map;
}

QVariantMap withUnreadBlank(QVariantMap map, const QStringList& unread)
{
    for (const QString& path : unread)
        map = blanked(map, path.split(QLatin1Char('.'))).toMap();
    return map;
}

QString json(const QVariant& value)
{
    return QString::fromUtf8(QJsonDocument::fromVariant(value).toJson(QJsonDocument::Compact));
}

// First difference between two maps, empty when equal (type names included,
// since a record must write each member in its own type).
QString difference(const QVariantMap& actual, const QVariantMap& expected, const QString& path = QString())
{
    QSet<QString> keys;
    for (const QString& k : actual.keys())
        keys.insert(k);
    for (const QString& k : expected.keys())
        keys.insert(k);
    QStringList sorted = keys.values();
    sorted.sort();
    for (const QString& key : qAsConst(sorted)) {
        const QString where = path.isEmpty() ? key : path + QLatin1Char('.') + key;
        if (!actual.contains(key))
            return QStringLiteral("%1 missing").arg(where);
        if (!expected.contains(key))
            return QStringLiteral("%1 unexpected").arg(where);
        const QVariant a = actual.value(key);
        const QVariant e = expected.value(key);
        if (a.userType() == QMetaType::QVariantMap && e.userType() == QMetaType::QVariantMap) {
            const QString inner = difference(a.toMap(), e.toMap(), where);
            if (!inner.isEmpty())
                return inner;
            continue;
        }
        if (a.userType() != e.userType() || a != e) {
            return QStringLiteral("%1: %2 (%3), expected %4 (%5)")
                .arg(where, json(QVariantList { a }), QString::fromLatin1(a.typeName()), json(QVariantList { e }),
                    QString::fromLatin1(e.typeName()));
        }
    }
    return QString();
}

} // namespace

class TestValueObjects : public QObject
{
    Q_OBJECT

private slots:
    void registeredOnce();
    void keySet_data();
    void keySet();
    void roundTrip_data();
    void roundTrip();
};

void TestValueObjects::registeredOnce()
{
    QSet<QString> names;
    for (const RecordType& type : RecordRegistry::types()) {
        QVERIFY2(!names.contains(type.name), qPrintable(type.name));
        names.insert(type.name);
        QCOMPARE(type.keys.size(), QSet<QString>(type.keys.cbegin(), type.keys.cend()).size());
    }
    QVERIFY(!names.isEmpty());
}

void TestValueObjects::keySet_data()
{
    QTest::addColumn<int>("index");
    for (int i = 0; i < RecordRegistry::types().size(); ++i)
        QTest::newRow(qPrintable(RecordRegistry::types().at(i).name)) << i;
}

void TestValueObjects::keySet()
{
    QFETCH(int, index);
    const RecordType& type = RecordRegistry::types().at(index);
    QStringList written = type.defaultMap().keys();
    QStringList expected = type.keys;
    written.sort();
    expected.sort();
    QCOMPARE(written, expected);
}

void TestValueObjects::roundTrip_data()
{
    keySet_data();
}

void TestValueObjects::roundTrip()
{
    QFETCH(int, index);
    const RecordType& type = RecordRegistry::types().at(index);

    // Defaults reproduce themselves once read (identifiers held as decimal
    // text read back as "0").
    const QVariantMap defaults = type.loadAndWrite(type.defaultMap());
    QString diff = difference(type.loadAndWrite(defaults), defaults);
    QVERIFY2(diff.isEmpty(), qPrintable(diff));

    // Non-default values come back under their keys, in their types; a few
    // rounds so that lists of records, nested lists included, hold filled
    // elements.
    QVariantMap current = defaults;
    for (int round = 1; round <= 4; ++round)
        current = type.loadAndWrite(sampleMap(current, round));
    const QVariantMap sample = sampleMap(current, 5);
    const QVariantMap written = type.loadAndWrite(sample);
    diff = difference(written, withUnreadBlank(sample, type.unread));
    QVERIFY2(diff.isEmpty(), qPrintable(diff));

    // toMap -> loadMap -> toMap is stable.
    diff = difference(type.loadAndWrite(written), written);
    QVERIFY2(diff.isEmpty(), qPrintable(diff));
}

QTEST_GUILESS_MAIN(TestValueObjects)
#include "tst_valueobjects.moc"
