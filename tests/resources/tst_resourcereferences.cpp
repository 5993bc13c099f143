// Every resource path written in the program's own sources exists in its
// bundle: no widget points at a missing picture.
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QtTest>

namespace {

// Code folders of the main program and of the updater.
const QStringList kMainFolders { QStringLiteral("app"), QStringLiteral("ui"), QStringLiteral("platform"),
                                 QStringLiteral("base"), QStringLiteral("starter") };
const QStringList kUpdaterFolders { QStringLiteral("updater") };

// Names made at run time from server data, with a fallback in the code when
// the picture is missing.
const QStringList kOpenSets { QStringLiteral(":/Resources/msgpage/shortcutmenu/%1.png") };

// The text of a source file's string literals, adjacent literals joined
// ("url(:/Resources/a/" "b.png)" names one path).
QString literalText(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QString text = QString::fromUtf8(f.readAll());
    static const QRegularExpression joint(QStringLiteral("\"\\s*(?:\\\\\\s*)?\""));
    text.replace(joint, QString());
    return text;
}

struct Reference
{
    QString path;
    QString where;
};

QList<Reference> references(const QStringList& folders)
{
    static const QRegularExpression literal(
        QStringLiteral(":/?((?:Resources|ImageView|Screenshot|tks)/[^\"\\s()';,]*)"));
    QList<Reference> found;
    for (const QString& folder : folders) {
        QDirIterator it(QStringLiteral(QUORVEL_SOURCE_DIR "/") + folder,
                        { QStringLiteral("*.cpp"), QStringLiteral("*.h"), QStringLiteral("*.ui"), QStringLiteral("*.qss") },
                        QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            const QString text = literalText(file);
            auto matches = literal.globalMatch(text);
            while (matches.hasNext()) {
                const auto m = matches.next();
                const int line = text.left(m.capturedStart(1)).count(QLatin1Char('\n')) + 1;
                found << Reference { QStringLiteral(":/") + m.captured(1),
                                     file.mid(int(qstrlen(QUORVEL_SOURCE_DIR)) + 1) + QLatin1Char(':')
                                         + QString::number(line) };
            }
        }
    }
    return found;
}

QStringList bundlePaths()
{
    QStringList all;
    QDirIterator it(QStringLiteral(":/"), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        all << it.next();
    return all;
}

QStringList listedPaths(const QString& listFile)
{
    QFile f(listFile);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QStringList all;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (!line.trimmed().isEmpty())
            all << QString::fromUtf8(line.trimmed());
    return all;
}

// A complete path must exist; "%1" stands for any name; a path without a file
// suffix is a prefix that the code completes (a folder or "AudioONLeft" + frame).
bool resolves(const QString& ref, const QStringList& bundle)
{
    if (ref.contains(QLatin1Char('%'))) {
        QStringList parts = ref.split(QRegularExpression(QStringLiteral("%\\d")));
        for (QString& part : parts)
            part = QRegularExpression::escape(part);
        const QString pattern = parts.join(QStringLiteral("[^/]+"));
        const QRegularExpression re(QLatin1Char('^') + pattern + QLatin1Char('$'));
        for (const QString& p : bundle)
            if (re.match(p).hasMatch())
                return true;
        return false;
    }
    static const QRegularExpression complete(QStringLiteral("\\.(png|PNG|gif|ico|qm)$"));
    if (!complete.match(ref).hasMatch()) {
        for (const QString& p : bundle)
            if (p.startsWith(ref))
                return true;
        return false;
    }
    return bundle.contains(ref);
}

} // namespace

class TestResourceReferences : public QObject
{
    Q_OBJECT

private slots:
    void findsTheCodesPaths();
    void mainProgramPathsExist();
    void updaterPathsExist();
};

void TestResourceReferences::findsTheCodesPaths()
{
    // The scanner sees the paths the common widgets are known to use, also
    // when a literal is split over two lines.
    QStringList refs;
    for (const Reference& r : references(kMainFolders))
        refs << r.path;
    QVERIFY(refs.contains(QStringLiteral(":/Resources/mine/close_nor.png")));
    QVERIFY(refs.contains(QStringLiteral(":/Resources/msgpage/del_press.png")));
    QVERIFY(refs.contains(QStringLiteral(":/Resources/mask%1.png")));
    QVERIFY(refs.contains(QStringLiteral(":/Resources/Chatview/default.png"))); // written ":Resources/..."
}

void TestResourceReferences::mainProgramPathsExist()
{
    const QStringList bundle = bundlePaths();
    QVERIFY(bundle.size() > 300);
    QStringList missing;
    for (const Reference& r : references(kMainFolders)) {
        if (kOpenSets.contains(r.path))
            continue;
        if (!resolves(r.path, bundle))
            missing << r.where + QLatin1String(": ") + r.path;
    }
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QLatin1Char('\n'))));
}

void TestResourceReferences::updaterPathsExist()
{
    const QStringList bundle = listedPaths(QStringLiteral(QUORVEL_UPDATER_LIST));
    QVERIFY(bundle.contains(QStringLiteral(":/Resources/X1.png")));
    QStringList missing;
    for (const Reference& r : references(kUpdaterFolders)) {
        if (!resolves(r.path, bundle))
            missing << r.where + QLatin1String(": ") + r.path;
    }
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QLatin1Char('\n'))));
}

QTEST_MAIN(TestResourceReferences)
#include "tst_resourcereferences.moc"
