/*
 * Checks, on real files in a temporary folder, what a journal reader returns while its JSON-lines
 * file grows or is replaced. The append helper writes raw bytes, whole lines or pieces of them,
 * and bodies reduces one room's entries to their texts in order. In the tests that write, one
 * reader is questioned between writes, so its answers must stay right from call to call.
 */
#include "StandinJournal.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// The stand-in's view of what its chat server appends: only whole lines,
// each once, in order, grouped by room; a file started over is read again.
class TestStandinJournal : public QObject
{
    Q_OBJECT

private slots:
    void readsOnlyWholeLinesOnce();
    void fileStartedOverIsReadAgain();
    void missingFileHasNoEntries();

private:
    static void append(const QString& path, const QByteArray& bytes, QIODevice::OpenMode mode = QIODevice::Append)
    {
        QFile file(path);
        QVERIFY(file.open(mode));
        QCOMPARE(file.write(bytes), bytes.size());
    }
    static QStringList bodies(const StandinJournal& journal, const QString& room)
    {
        QStringList out;
        const QList<QJsonObject> entries = journal.entries(room);
        for (const QJsonObject& entry : entries)
            out << entry.value(QStringLiteral("body")).toString();
        return out;
    }
};

void TestStandinJournal::readsOnlyWholeLinesOnce()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("archive.jsonl"));
    StandinJournal journal(path);
    // The third line stops inside the key "body" and has no line end, so room a shows one entry
    // although two lines for it have been started.
    append(path, R"({"room":"a","body":"1"})" "\n" R"({"room":"b","body":"x"})" "\n" R"({"room":"a","bo)");
    QCOMPARE(bodies(journal, QStringLiteral("a")), QStringList { "1" });
    QCOMPARE(bodies(journal, QStringLiteral("b")), QStringList { "x" });

    // The line being written is taken in once it ends, and nothing twice.
    append(path, R"(dy":"2"})" "\n" "not json\n" R"({"body":"no room"})" "\n");
    QCOMPARE(bodies(journal, QStringLiteral("a")), (QStringList { "1", "2" }));
    append(path, R"({"room":"a","body":"3"})" "\n");
    QCOMPARE(bodies(journal, QStringLiteral("a")), (QStringList { "1", "2", "3" }));
    QCOMPARE(bodies(journal, QStringLiteral("b")), QStringList { "x" });
    QVERIFY(journal.entries(QString()).isEmpty());
}

void TestStandinJournal::fileStartedOverIsReadAgain()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("held.jsonl"));
    StandinJournal journal(path);
    append(path, R"({"room":"a","body":"old one"})" "\n" R"({"room":"a","body":"old two"})" "\n");
    QCOMPARE(bodies(journal, QStringLiteral("a")).size(), 2);

    // Truncating leaves 26 bytes where 60 had been read, so a reader that went on from its old
    // position would find nothing.
    append(path, R"({"room":"a","body":"new"})" "\n", QIODevice::WriteOnly | QIODevice::Truncate);
    QCOMPARE(bodies(journal, QStringLiteral("a")), QStringList { "new" });
}

void TestStandinJournal::missingFileHasNoEntries()
{
    QTemporaryDir dir;
    const StandinJournal none(dir.filePath(QStringLiteral("never-written.jsonl")));
    QVERIFY(none.entries(QStringLiteral("a")).isEmpty());
    // An empty path must behave like a file that does not exist.
    const StandinJournal unnamed { QString() };
    QVERIFY(unnamed.entries(QStringLiteral("a")).isEmpty());
}

QTEST_GUILESS_MAIN(TestStandinJournal)
#include "tst_standinjournal.moc"
