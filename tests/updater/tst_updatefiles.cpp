// The update's folder operations on packages made here: unpacking (hostile
// entries refused), backing up, replacing (modes kept) and rolling back.
#include "UpdateZip.h"
#include "auto_updater.h"

#include <QDir>
#include <QDirIterator>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

namespace {

// Runs auto_updater's folder operations on real files in a temporary program folder, built anew
// for each test. Packages come from makeZip, are written as up.zip and unpacked into the work
// folder inside the program's folder. The tests that go further call backupFiles, updateFiles and
// rollbackFiles in this order, because the map of backups and the lists of updated files and
// created folders filled by one step are what the rollback works from. Installed files are laid
// down beforehand with put, and the outcome is read back from disk as bytes and permission bits.
int modeOf(const QString& path)
{
    struct stat st {};
    // The mask drops the file type but keeps the set-id and sticky bits, so 0106755 would come
    // back as 06755 and a set-id bit left behind shows in a comparison. A failed stat gives -1,
    // which equals no real mode, so a missing file fails the check.
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// Every file below a folder with its bytes, by relative path.
QMap<QString, QByteArray> tree(const QString& folder)
{
    // Sorted by path, so two snapshots compare equal whatever order the folder was walked in.
    QMap<QString, QByteArray> files;
    // Hidden and System let dot files and special entries count as well. Folders are not listed,
    // so an empty folder left behind does not show in a snapshot and needs a check of its own.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(QDir(folder).relativeFilePath(path), readFile(path));
    }
    return files;
}

} // namespace

// The data tables carry these structs as column values, which addColumn and QFETCH can do only for
// types known to Qt's meta-type system.
Q_DECLARE_METATYPE(ZipEntry)
Q_DECLARE_METATYPE(ZipEnd)

class TstUpdateFiles : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and, where there is a table, before each row. A
    // slot ending in _data fills the table for the slot of the same name.
    void init();
    void unpacksEveryEntryWhole();
    void hostileEntriesAreRefused_data();
    void hostileEntriesAreRefused();
    void refusalSpellsOutHiddenCharacters_data();
    void refusalSpellsOutHiddenCharacters();
    void visibleNamesInstall_data();
    void visibleNamesInstall();
    void unreadablePackageGivesNothing();
    void packageIsReadWholeOrNotAtAll_data();
    void packageIsReadWholeOrNotAtAll();
    void unpackedBytesAreBounded();
    void entryModesAreKeptWithoutDangerousBits_data();
    void entryModesAreKeptWithoutDangerousBits();
    void rollbackRemovesWhatTheUpdateAdded();
    void failedMoveIsRolledBackByteForByte();
    void modesAreKept();
    void backupThatCannotBeMadeStopsTheUpdate();
    void rollbackRestoresMissingAndReportsFailure();

private:
    // Writes the package, unpacks it into the work folder's unzip folder.
    QStringList unpack(const QList<ZipEntry>& entries, ZipEnd end = {}, qint64 maxBytes = -1);
    // Lays down an installed file below m_app, making its folders, with exactly the given mode.
    // False if the write or the chmod fails, so callers wrap it in QVERIFY.
    bool put(const QString& relative, const QByteArray& data, int mode = 0644);

    // Owns everything on disk: replacing it in init removes the previous test's folder with its
    // contents.
    std::unique_ptr<QTemporaryDir> m_dir;
    // The installed program's folder. The work folder up_temp_1 lies inside it, so a snapshot of
    // m_app takes in the unpacked files and the backups too.
    QString m_app;
    QString m_unzip;
    QString m_backup;
};

void TstUpdateFiles::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_app = m_dir->filePath(QStringLiteral("app"));
    m_unzip = m_app + QStringLiteral("/up_temp_1/unzip");
    m_backup = m_app + QStringLiteral("/up_temp_1/bak");
    // No line here makes m_app by itself; it comes into being with the two work folders below it.
    auto_updater::recreateFolder(m_unzip);
    auto_updater::recreateFolder(m_backup);
}

QStringList TstUpdateFiles::unpack(const QList<ZipEntry>& entries, ZipEnd end, qint64 maxBytes)
{
    const QString package = m_app + QStringLiteral("/up_temp_1/up.zip");
    // A package that could not be written gives one made-up entry instead of an empty list. Empty
    // is what the refusal tests expect, so a failed setup would otherwise pass for a refusal.
    if (!writeFile(package, makeZip(entries, end)))
        return { QStringLiteral("package not written") };
    // A negative bound means that the test named none; unzipPackage is then left to its own bound.
    if (maxBytes < 0)
        return auto_updater::unzipPackage(package, m_unzip);
    return auto_updater::unzipPackage(package, m_unzip, maxBytes);
}

bool TstUpdateFiles::put(const QString& relative, const QByteArray& data, int mode)
{
    const QString path = m_app + QLatin1Char('/') + relative;
    QDir().mkpath(QFileInfo(path).absolutePath());
    // The mode is set by chmod after the write, because the umask bears on the mode of a newly
    // made file but not on chmod. The tests compare modes exactly, so 0755 and 0600 have to come
    // out as given.
    return writeFile(path, data) && ::chmod(QFile::encodeName(path).constData(), mode_t(mode)) == 0;
}

void TstUpdateFiles::unpacksEveryEntryWhole()
{
    const QByteArray big(300 * 1024, 'x');
    // deep/er has no entry of its own, so both folders must be made from the file's path. The name
    // empty/ ends in a slash and must become a folder although nothing lies in it; it is reported
    // without the slash. The returned paths are absolute and in package order.
    const QStringList unpacked = unpack({ { "top.txt", "top" }, { "deep/er/file.bin", big }, { "empty/", {} } });
    QCOMPARE(unpacked,
        QStringList({ m_unzip + "/top.txt", m_unzip + "/deep/er/file.bin", m_unzip + "/empty" }));
    QCOMPARE(readFile(m_unzip + "/top.txt"), QByteArray("top"));
    QCOMPARE(readFile(m_unzip + "/deep/er/file.bin"), big);
    QVERIFY(QFileInfo(m_unzip + "/empty").isDir());
}

void TstUpdateFiles::hostileEntriesAreRefused_data()
{
    QTest::addColumn<ZipEntry>("entry");

    QTest::newRow("parent segment") << ZipEntry { "../evil.txt", "x" };
    QTest::newRow("parent inside") << ZipEntry { "a/../../evil.txt", "x" };
    QTest::newRow("absolute") << ZipEntry { "/tmp/evil.txt", "x" };
    // On Unix a backslash is an ordinary character in a file name, but read as a separator this
    // name is a/../../evil.txt, so it is refused like the row above with slashes.
    QTest::newRow("backslashes") << ZipEntry { "a\\..\\..\\evil.txt", "x" };
    QTest::newRow("drive prefix") << ZipEntry { "C:evil.txt", "x" };
    // 0120777 is the Unix file type of a symbolic link with all nine permission bits; the entry's
    // bytes are the link's target.
    QTest::newRow("symbolic link") << ZipEntry { "link", "/etc/passwd", 0120777 };
    QTest::newRow("line break in a name") << ZipEntry { "a\nb.txt", "x" };
    // A hex escape takes in all hex digits that follow it, so \x01d is the one character 0x1D and
    // the name is c, that control character and .txt.
    QTest::newRow("control character in a name") << ZipEntry { "c\x01d.txt", "x" };
    QTest::newRow("delete character in a folder's name") << ZipEntry { "e\x7f/f.txt", "x" };
    QTest::newRow("C1 next-line character") << ZipEntry { QStringLiteral("g\u0085h.txt"), "x" };
    QTest::newRow("line separator") << ZipEntry { QStringLiteral("i\u2028j.txt"), "x" };
    QTest::newRow("paragraph separator in a folder's name") << ZipEntry { QStringLiteral("k\u2029/l.txt"), "x" };
    // Names that read otherwise than they are stored: "exe.txt" shown for
    // "txt.exe".
    QTest::newRow("right-to-left override") << ZipEntry { QStringLiteral("m\u202etxt.exe"), "x" };
    QTest::newRow("left-to-right embedding") << ZipEntry { QStringLiteral("n\u202ao.txt"), "x" };
    QTest::newRow("pop directional formatting") << ZipEntry { QStringLiteral("p\u202cq.txt"), "x" };
    QTest::newRow("right-to-left isolate") << ZipEntry { QStringLiteral("r\u2067s.txt"), "x" };
    QTest::newRow("pop directional isolate") << ZipEntry { QStringLiteral("t\u2069u.txt"), "x" };
    QTest::newRow("right-to-left mark") << ZipEntry { QStringLiteral("v\u200fw.txt"), "x" };
    // Invisible characters: "app" plus one of them reads as the program "app"
    // and would install beside it.
    QTest::newRow("zero-width space") << ZipEntry { QStringLiteral("app\u200b"), "x" };
    QTest::newRow("byte order mark") << ZipEntry { QStringLiteral("app\ufeff"), "x" };
    QTest::newRow("word joiner in a folder's name") << ZipEntry { QStringLiteral("bin\u2060/app"), "x" };
    QTest::newRow("soft hyphen") << ZipEntry { QStringLiteral("ap\u00adp"), "x" };
    QTest::newRow("zero-width joiner") << ZipEntry { QStringLiteral("app\u200d"), "x" };
    QTest::newRow("Arabic number sign") << ZipEntry { QStringLiteral("\u0600app"), "x" };
    QTest::newRow("interlinear annotation anchor") << ZipEntry { QStringLiteral("app\ufff9"), "x" };
    // This one is classed as a combining mark and the Hangul fillers below as letters, so a test
    // for format characters alone would not find them.
    QTest::newRow("combining grapheme joiner") << ZipEntry { QStringLiteral("app\u034f"), "x" };
    QTest::newRow("Hangul choseong filler") << ZipEntry { QStringLiteral("app\u115f"), "x" };
    QTest::newRow("Hangul jungseong filler") << ZipEntry { QStringLiteral("app\u1160"), "x" };
    QTest::newRow("Hangul filler") << ZipEntry { QStringLiteral("app\u3164"), "x" };
    QTest::newRow("halfwidth Hangul filler") << ZipEntry { QStringLiteral("app\uffa0"), "x" };
    // Code points above U+FFFF take two surrogate units in a QString. A check that asks each unit
    // for its category sees surrogates, so the name has to be read by whole code points to tell
    // this tag from a visible character such as the one in visibleNamesInstall.
    QTest::newRow("language tag") << ZipEntry { QStringLiteral("app\U000e0001"), "x" };
    QTest::newRow("tag letter") << ZipEntry { QStringLiteral("app\U000e0061"), "x" };
    QTest::newRow("cancel tag") << ZipEntry { QStringLiteral("app\U000e007f"), "x" };
    QTest::newRow("unassigned tag") << ZipEntry { QStringLiteral("app\U000e0000"), "x" };
    QTest::newRow("musical format character") << ZipEntry { QStringLiteral("app\U0001d173"), "x" };
    QTest::newRow("variation selector") << ZipEntry { QStringLiteral("app\ufe0f"), "x" };
    // U+FE00 and U+FE0F are the two ends of one range, as U+E0100 and U+E01EF are of another, so a
    // bound that is off by one shows here.
    QTest::newRow("first variation selector") << ZipEntry { QStringLiteral("app\ufe00"), "x" };
    QTest::newRow("supplementary variation selector") << ZipEntry { QStringLiteral("app\U000e0100"), "x" };
    QTest::newRow("last supplementary variation selector") << ZipEntry { QStringLiteral("app\U000e01ef"), "x" };
    QTest::newRow("Mongolian variation selector") << ZipEntry { QStringLiteral("app\u180b"), "x" };
    QTest::newRow("Mongolian fourth variation selector") << ZipEntry { QStringLiteral("app\u180f"), "x" };
    QTest::newRow("Khmer inherent vowel aq") << ZipEntry { QStringLiteral("app\u17b4"), "x" };
    QTest::newRow("Khmer inherent vowel aa") << ZipEntry { QStringLiteral("ap\u17b5p"), "x" };
    QTest::newRow("blank braille pattern") << ZipEntry { QStringLiteral("app\u2800"), "x" };
    // Code points without a character yet, or private ones: a font or a
    // later system may draw them as nothing.
    QTest::newRow("unassigned among the format characters") << ZipEntry { QStringLiteral("app\u2065"), "x" };
    QTest::newRow("unassigned among the specials") << ZipEntry { QStringLiteral("app\ufff0"), "x" };
    QTest::newRow("unassigned after the tags") << ZipEntry { QStringLiteral("app\U000e0080"), "x" };
    QTest::newRow("private use") << ZipEntry { QStringLiteral("app\ue000"), "x" };
    QTest::newRow("supplementary private use") << ZipEntry { QStringLiteral("app\U000f0000"), "x" };
    // Spaces at either end of a name or a folder's name.
    QTest::newRow("trailing space") << ZipEntry { QStringLiteral("app "), "x" };
    QTest::newRow("leading space") << ZipEntry { QStringLiteral(" app"), "x" };
    QTest::newRow("trailing no-break space") << ZipEntry { QStringLiteral("app\u00a0"), "x" };
    QTest::newRow("leading ideographic space") << ZipEntry { QStringLiteral("\u3000app"), "x" };
    QTest::newRow("trailing narrow no-break space") << ZipEntry { QStringLiteral("app\u202f"), "x" };
    QTest::newRow("trailing em space") << ZipEntry { QStringLiteral("app\u2003"), "x" };
    QTest::newRow("trailing ogham space mark") << ZipEntry { QStringLiteral("app\u1680"), "x" };
    // The space stands before the slash, in the middle of the whole name, so each part of the path
    // has to be checked at its own ends.
    QTest::newRow("folder's name ending in a space") << ZipEntry { QStringLiteral("bin /app"), "x" };
    QTest::newRow("folder's name starting with a no-break space") << ZipEntry { QStringLiteral("\u00a0bin/app"), "x" };
}

void TstUpdateFiles::hostileEntriesAreRefused()
{
    QFETCH(ZipEntry, entry);
    // A good entry first: the whole package is refused before anything is written.
    static QStringList logged;
    // A message handler is a plain function pointer, so the lambda can capture nothing and writes
    // to a static list. That list still holds the lines of the row before and must be emptied.
    logged.clear();
    const QtMessageHandler previous
        = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) { logged << text; });
    const QStringList unpacked = unpack({ { "good.txt", "fine" }, entry });
    // Put back before the first check, since a failing QCOMPARE returns at once and would leave
    // this handler in place for the tests that follow.
    qInstallMessageHandler(previous);
    QCOMPARE(unpacked, QStringList());
    // The refusal names the entry with its hidden characters spelled out
    // (no row's name has a character beyond the first plane but hidden ones).
    QVERIFY(!logged.isEmpty());
    // These are listed one by one because the category tests below do not cover them: the Hangul
    // fillers count as letters, U+034F as a mark and the blank braille pattern as a symbol.
    const QVector<ushort> invisible { 0x034F, 0x115F, 0x1160, 0x3164, 0xFFA0, 0x17B4, 0x17B5, 0x2800, 0x180F };
    for (const QString& line : qAsConst(logged)) {
        // Looks at single UTF-16 units and prints the failing one in hex. The plain space is the
        // one space let through, and two groups of variation selectors go by range, FE00 to FE0F
        // and 180B to 180D.
        for (const QChar c : line)
            QVERIFY2(c.unicode() >= 0x20 && c.category() != QChar::Other_Control && c.category() != QChar::Other_Format
                    && c.category() != QChar::Separator_Line && c.category() != QChar::Separator_Paragraph
                    && (c == QLatin1Char(' ') || !c.isSpace()) && !c.isSurrogate() && !invisible.contains(c.unicode())
                    && (c.unicode() < 0xFE00 || c.unicode() > 0xFE0F) && (c.unicode() < 0x180B || c.unicode() > 0x180D),
                qPrintable(QString::number(c.unicode(), 16)));
    }
    QCOMPARE(tree(m_unzip), (QMap<QString, QByteArray>()));
    // tree sees just what lies below the unzip folder, so the places above it are looked at one by
    // one. From app/up_temp_1/unzip, one step up is up_temp_1, two steps lead to the program's
    // folder and three to the temporary folder itself. Both ../evil.txt and a/../../evil.txt would
    // land one step up.
    QVERIFY(!QFile::exists(m_app + "/up_temp_1/evil.txt"));
    QVERIFY(!QFile::exists(m_app + "/evil.txt"));
    QVERIFY(!QFile::exists(m_dir->filePath("evil.txt")));
}

void TstUpdateFiles::refusalSpellsOutHiddenCharacters_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("shown");

    // The doubled backslash is a real one in the expected text: the log has to hold a backslash, a
    // small u and four hex digits in place of the character.
    QTest::newRow("zero-width space") << QStringLiteral("app\u200b") << QStringLiteral("app\\u200b");
    QTest::newRow("Hangul filler") << QStringLiteral("app\u3164") << QStringLiteral("app\\u3164");
    // Above U+FFFF the whole code point is written as one escape with a capital U and eight
    // digits, not as two surrogates. The x behind it shows that the rest of the name follows
    // unharmed.
    QTest::newRow("tag beyond the first plane") << QStringLiteral("app\U000e0061x")
                                                << QStringLiteral("app\\U000e0061x");
    QTest::newRow("variation selector") << QStringLiteral("app\ufe0f") << QStringLiteral("app\\ufe0f");
    QTest::newRow("no-break space") << QStringLiteral("app\u00a0") << QStringLiteral("app\\u00a0");
    QTest::newRow("unassigned beyond the first plane") << QStringLiteral("app\U000e0080")
                                                       << QStringLiteral("app\\U000e0080");
}

void TstUpdateFiles::refusalSpellsOutHiddenCharacters()
{
    QFETCH(QString, name);
    QFETCH(QString, shown);
    static QStringList logged;
    logged.clear();
    const QtMessageHandler previous
        = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) { logged << text; });
    const QStringList unpacked = unpack({ { name, "x" } });
    qInstallMessageHandler(previous);
    QCOMPARE(unpacked, QStringList());
    // The search runs over all logged lines joined, so the test depends neither on the wording
    // around the name nor on the line it stands in. A failure prints the whole log.
    QVERIFY2(logged.join(QLatin1Char('\n')).contains(shown), qPrintable(logged.join(QLatin1Char('\n'))));
}

void TstUpdateFiles::visibleNamesInstall_data()
{
    QTest::addColumn<QString>("name");

    QTest::newRow("Chinese") << QStringLiteral("说明/报价单.txt");
    // Ordinary Hangul must install even though the Hangul fillers are refused, so the refusal
    // cannot go by script.
    QTest::newRow("Hangul syllables") << QStringLiteral("한글.txt");
    QTest::newRow("Arabic") << QStringLiteral("ملف.txt");
    QTest::newRow("accent") << QStringLiteral("café.txt");
    // A surrogate pair in UTF-16, but a visible character: refusing every surrogate would fail
    // this row.
    QTest::newRow("beyond the first plane") << QStringLiteral("\U0001f697.png");
    // A plain space and U+3000 are accepted inside a name, while the same characters at either end
    // of one are refused.
    QTest::newRow("spaces inside") << QStringLiteral("read me/报价\u3000单.txt");
}

void TstUpdateFiles::visibleNamesInstall()
{
    QFETCH(QString, name);
    // The path on disk has the name unchanged; the spelled-out form belongs to the log.
    QCOMPARE(unpack({ { name, "x" } }), QStringList({ m_unzip + QLatin1Char('/') + name }));
    QCOMPARE(readFile(m_unzip + QLatin1Char('/') + name), QByteArray("x"));
}

void TstUpdateFiles::unreadablePackageGivesNothing()
{
    const QString package = m_app + QStringLiteral("/up_temp_1/up.zip");
    QVERIFY(writeFile(package, QByteArray("<html>not a zip</html>")));
    // A file that is no zip and a path without a file both give an empty list, the same answer as
    // a refused entry, so a caller has one sign of failure to look for.
    QCOMPARE(auto_updater::unzipPackage(package, m_unzip), QStringList());
    QCOMPARE(auto_updater::unzipPackage(m_app + "/missing.zip", m_unzip), QStringList());
}

void TstUpdateFiles::packageIsReadWholeOrNotAtAll_data()
{
    QTest::addColumn<ZipEnd>("end");
    QTest::addColumn<bool>("read");

    // The count a writer puts into the classic record past 65,535 entries is
    // cut short; the zip64 record holds the real one.
    QTest::newRow("classic count") << ZipEnd {} << true;
    // The package made from this has three entries. The classic record says 2 and the zip64 record
    // is there to correct it, so all three files must come out.
    QTest::newRow("zip64 count beyond the classic one") << ZipEnd { 2, true } << true;
    // 0xFFFF, or 65,535, is the highest count the classic record can hold and sends the reader to
    // the zip64 record for the real one.
    QTest::newRow("saturated classic count, zip64 record") << ZipEnd { 0xFFFF, true } << true;
    // With 2 claimed, three entries present and no zip64 record, the package must be refused whole
    // and not yield its first two files.
    QTest::newRow("classic count short, no zip64 record") << ZipEnd { 2, false } << false;
}

void TstUpdateFiles::packageIsReadWholeOrNotAtAll()
{
    QFETCH(ZipEnd, end);
    QFETCH(bool, read);
    const QStringList unpacked = unpack({ { "a.txt", "a" }, { "b.txt", "b" }, { "c.txt", "c" } }, end);
    if (!read) {
        QCOMPARE(unpacked, QStringList());
        return;
    }
    QCOMPARE(unpacked, QStringList({ m_unzip + "/a.txt", m_unzip + "/b.txt", m_unzip + "/c.txt" }));
    // c.txt is the entry that a reader trusting a count of 2 would leave out.
    QCOMPARE(readFile(m_unzip + "/c.txt"), QByteArray("c"));
}

void TstUpdateFiles::unpackedBytesAreBounded()
{
    // Each entry is under the bound; together they are not.
    const QList<ZipEntry> entries { { "a.bin", QByteArray(600, 'a') }, { "b.bin", QByteArray(600, 'b') } };
    // 600 + 600 = 1200 meets the bound exactly and passes, so the bound is inclusive. At 1199 the
    // same package gives nothing, not even a.bin, which would fit by itself.
    QCOMPARE(unpack(entries, {}, 1200).size(), 2);
    QCOMPARE(unpack(entries, {}, 1199), QStringList());
    QCOMPARE(unpack({ { "big.bin", QByteArray(1300, 'x') } }, {}, 1200), QStringList());
}

void TstUpdateFiles::entryModesAreKeptWithoutDangerousBits_data()
{
    // entryMode holds the file type as well, 0100000 for a regular file; unpackedMode is what
    // modeOf returns, without the type. All rows follow one rule: keep the bits in 0755, then add
    // 0600.
    QTest::addColumn<quint32>("entryMode");
    QTest::addColumn<int>("unpackedMode");

    QTest::newRow("executable") << quint32(0100755) << 0755;
    QTest::newRow("owner only") << quint32(0100700) << 0700;
    QTest::newRow("plain file") << quint32(0100644) << 0644;
    // The leading 6 in 06755 is set-user-id plus set-group-id; both go and 0755 stays.
    QTest::newRow("set-id bits dropped") << quint32(0106755) << 0755;
    QTest::newRow("group and other write dropped") << quint32(0100777) << 0755;
    // The owner can always read and replace what the update put there.
    QTest::newRow("no permission bits") << quint32(0100000) << 0600;
    // 0100 gains the owner's read and write bits, 0600, and becomes 0700. In the next row 0444
    // becomes 0644 in the same way.
    QTest::newRow("owner execute only") << quint32(0100100) << 0700;
    QTest::newRow("read for all only") << quint32(0100444) << 0644;
}

void TstUpdateFiles::entryModesAreKeptWithoutDangerousBits()
{
    QFETCH(quint32, entryMode);
    QFETCH(int, unpackedMode);
    const QStringList unpacked = unpack({ { "bin/helper", "#!/bin/sh\n", entryMode } });
    QCOMPARE(unpacked.size(), 1);
    QCOMPARE(modeOf(m_unzip + "/bin/helper"), unpackedMode);

    // A new file keeps the package's mode in the program's folder.
    QStringList updated;
    auto_updater::updateFiles(m_unzip, m_app, updated);
    // The list names files by their place in the program's folder, not in the unzip folder;
    // rollbackFiles is later given paths of this form.
    QCOMPARE(updated, QStringList { m_app + "/bin/helper" });
    QCOMPARE(modeOf(m_app + "/bin/helper"), unpackedMode);
}

void TstUpdateFiles::rollbackRemovesWhatTheUpdateAdded()
{
    QVERIFY(put("a.txt", "old a"));
    QVERIFY(put("plugins/old.so", "old plugin"));
    // A file where the package wants a folder: the update cannot be whole.
    QVERIFY(put("x", "a file"));
    // Taken before unpacking, while both work folders are still empty, so it has no up_temp_1
    // entries.
    const QMap<QString, QByteArray> before = tree(m_app);
    const QStringList unpacked = unpack({ { "a.txt", "new a" }, { "plugins/new.so", "new" },
        { "fresh/deep/new.txt", "new" }, { "x/y.txt", "y" } });
    QMap<QString, QString> backups;
    // Succeeds although three of the four files have no installed counterpart: a new file needs no
    // backup. The null pointer stands for an error text that the caller does not want.
    QVERIFY(auto_updater::backupFiles(m_backup, m_unzip, m_app, unpacked, backups, nullptr));
    QStringList updated;
    QStringList created;
    auto_updater::updateFiles(m_unzip, m_app, updated, &created);
    // Four files were unpacked but x/y.txt cannot go in, because x is a file. A shortfall against
    // the unpacked list is how a partial update shows.
    QCOMPARE(updated.size(), 3);
    // Outer folder before inner. plugins is not listed because it was there before, and the
    // rollback must leave it alone.
    QCOMPARE(created, QStringList({ m_app + "/fresh", m_app + "/fresh/deep" }));

    QVERIFY(auto_updater::rollbackFiles(backups, updated, created));
    QMap<QString, QByteArray> after = tree(m_app);
    for (auto it = after.begin(); it != after.end();) {
        // Drops the work folder's own files, which the first snapshot did not have. erase returns
        // the next position, so the loop head must not advance as well.
        it = it.key().startsWith(QLatin1String("up_temp_1/")) ? after.erase(it) : std::next(it);
    }
    QCOMPARE(after, before);
    // The snapshots hold files alone and would not reveal an empty fresh folder, so its removal is
    // checked here.
    QVERIFY(!QFileInfo::exists(m_app + "/fresh"));
    QVERIFY(QFileInfo(m_app + "/plugins").isDir());
}

void TstUpdateFiles::failedMoveIsRolledBackByteForByte()
{
    QVERIFY(put("a.txt", "old a"));
    QVERIFY(put("lib/deep/b.txt", "old b"));
    // A file where the package wants a folder: its file cannot be moved in.
    QVERIFY(put("x", "a file"));
    const QMap<QString, QByteArray> before = tree(m_app);

    // Deep files without folder entries.
    const QStringList unpacked
        = unpack({ { "a.txt", "new a" }, { "lib/deep/b.txt", "new b" }, { "x/y.txt", "new y" } });
    QCOMPARE(unpacked.size(), 3);
    QMap<QString, QString> backups;
    QVERIFY(auto_updater::backupFiles(m_backup, m_unzip, m_app, unpacked, backups, nullptr));
    // The map goes from the installed path to its backup, and its keys come out sorted. x/y.txt is
    // absent because the program has no such file.
    QCOMPARE(backups.keys(), QStringList({ m_app + "/a.txt", m_app + "/lib/deep/b.txt" }));
    // Backups keep the relative path, so files of the same name in different folders do not
    // collide.
    QCOMPARE(readFile(m_backup + "/lib/deep/b.txt"), QByteArray("old b"));

    QStringList updated;
    auto_updater::updateFiles(m_unzip, m_app, updated);
    QCOMPARE(updated.size(), 2);
    QCOMPARE(readFile(m_app + "/a.txt"), QByteArray("new a"));
    // Rolls back the two files that did go in; no created folders are handed over this time.
    QVERIFY(auto_updater::rollbackFiles(backups, updated));

    QMap<QString, QByteArray> after = tree(m_app);
    for (auto it = after.begin(); it != after.end();) {
        it = it.key().startsWith(QLatin1String("up_temp_1/")) ? after.erase(it) : std::next(it);
    }
    QCOMPARE(after, before);
}

void TstUpdateFiles::modesAreKept()
{
    QVERIFY(put("quorvel", "old program", 0755));
    QVERIFY(put("config.ini", "old config", 0600));
    // The package gives 0644 to both files, which differs from both installed modes. Taking it
    // over would cost the program its execute bit and open config.ini to other users.
    const QStringList unpacked
        = unpack({ { "quorvel", "new program", 0100644 }, { "config.ini", "new config", 0100644 } });
    QMap<QString, QString> backups;
    QVERIFY(auto_updater::backupFiles(m_backup, m_unzip, m_app, unpacked, backups, nullptr));
    // The backup has to carry the mode too, since the rollback puts both bytes and mode back.
    QCOMPARE(modeOf(m_backup + "/quorvel"), 0755);

    QStringList updated;
    auto_updater::updateFiles(m_unzip, m_app, updated);
    QCOMPARE(updated.size(), 2);
    QCOMPARE(readFile(m_app + "/quorvel"), QByteArray("new program"));
    QCOMPARE(modeOf(m_app + "/quorvel"), 0755);
    QCOMPARE(modeOf(m_app + "/config.ini"), 0600);

    QVERIFY(auto_updater::rollbackFiles(backups, updated));
    QCOMPARE(readFile(m_app + "/quorvel"), QByteArray("old program"));
    QCOMPARE(modeOf(m_app + "/quorvel"), 0755);
    QCOMPARE(modeOf(m_app + "/config.ini"), 0600);
}

void TstUpdateFiles::backupThatCannotBeMadeStopsTheUpdate()
{
    QVERIFY(put("a.txt", "old a"));
    // A folder where the package brings a file: it cannot be backed up.
    QVERIFY(put("data/inner.txt", "inner"));
    const QStringList unpacked = unpack({ { "a.txt", "new a" }, { "data", "a file now" } });
    QMap<QString, QString> backups;
    QString error;
    // a.txt could be backed up, but one entry without a backup makes the whole step fail, so the
    // caller can stop while nothing has been replaced.
    QVERIFY(!auto_updater::backupFiles(m_backup, m_unzip, m_app, unpacked, backups, &error));
    // The error is the entry's path relative to the program's folder.
    QCOMPARE(error, QStringLiteral("data"));
    QCOMPARE(readFile(m_app + "/a.txt"), QByteArray("old a"));
}

void TstUpdateFiles::rollbackRestoresMissingAndReportsFailure()
{
    QVERIFY(put("a.txt", "old a"));
    QVERIFY(put("b.txt", "old b"));
    const QStringList unpacked = unpack({ { "a.txt", "new a" }, { "b.txt", "new b" } });
    QMap<QString, QString> backups;
    QVERIFY(auto_updater::backupFiles(m_backup, m_unzip, m_app, unpacked, backups, nullptr));

    // a.txt was lost without being replaced; b.txt was never touched.
    QVERIFY(QFile::remove(m_app + "/a.txt"));
    // The list of updated files is empty, so a.txt comes back because it is missing, not because
    // it was named as replaced.
    QVERIFY(auto_updater::rollbackFiles(backups, {}));
    QCOMPARE(readFile(m_app + "/a.txt"), QByteArray("old a"));
    QCOMPARE(readFile(m_app + "/b.txt"), QByteArray("old b"));

    // A replaced file whose backup is gone cannot be put back.
    QVERIFY(QFile::remove(m_backup + "/b.txt"));
    // b.txt still has its old bytes, but being listed as replaced it needs its backup, and without
    // one the rollback must report failure.
    QVERIFY(!auto_updater::rollbackFiles(backups, { m_app + "/b.txt" }));
}

// Supplies main. The moc file is included below because a Q_OBJECT class defined in a source file
// needs its generated code in that same file.
QTEST_MAIN(TstUpdateFiles)
#include "tst_updatefiles.moc"
