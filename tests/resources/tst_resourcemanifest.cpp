// Every path of the resource manifest loads as what its name says, at a
// sensible size, and the state variants of one picture can be told apart.
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMap>
#include <QMovie>
#include <QPixmap>
#include <QRegularExpression>
#include <QTranslator>
#include <QtTest>

namespace {

// Returns the listed paths in file order, without blank lines and "#" lines. A file that cannot be
// opened gives an empty list, which manifestIsComplete catches by its count.
QStringList manifest()
{
    QFile f(QStringLiteral(QUORVEL_RESOURCE_MANIFEST));
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QStringList paths;
    for (const QByteArray& line : f.readAll().split('\n')) {
        const QString path = QString::fromUtf8(line).trimmed();
        if (!path.isEmpty() && !path.startsWith(QLatin1Char('#')))
            paths << path;
    }
    return paths;
}

// A picture's name without its state: "close_hover" and "close_press" are one
// family, so are "min1"/"min2", "1-0"/"1-3" and "报价-默认"/"报价-选中".
QString family(const QString& path)
{
    // The match must end at the file's end and takes the suffix with it: "close_hover.png" gives
    // "close" and "1-3.png" gives "1-". Because the extension has to follow, "_nor" cannot cut
    // "_normal" short. A name without a state keeps its ".png" and so forms a family of its own.
    static const QRegularExpression state(
        QStringLiteral("(_nor|_normal|_hover|_hov|_press|_pre|_click|_disable|_disenable|_on|_checked|_unchecked|"
                       "_selected|-normal|-hover|-press|-默认|-选中|\\d+)\\.(png|PNG)$"));
    QString name = path;
    name.replace(state, QString());
    return name;
}

// Share of pixels whose colour or opacity differs clearly.
double differingShare(const QImage& a, const QImage& b)
{
    // Both images must have the same non-zero size: the loops run over x, read y at the same
    // positions, and the result is divided by the area. One common format makes the channel values
    // comparable.
    const QImage x = a.convertToFormat(QImage::Format_ARGB32);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32);
    int differing = 0;
    for (int row = 0; row < x.height(); ++row) {
        for (int col = 0; col < x.width(); ++col) {
            const QRgb p = x.pixel(col, row);
            const QRgb q = y.pixel(col, row);
            // The largest difference of the four channels decides, so a change in opacity alone
            // counts too. With the limit of 40, red 100 against 140 is still alike and 100 against
            // 141 differs.
            const int d = std::max({ std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                     std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q)) });
            if (d > 40)
                ++differing;
        }
    }
    return double(differing) / (x.width() * x.height());
}

} // namespace

// Checks the manifest's pictures, animations and translations through the resource system, and the
// sounds and logos as files on disk. QtTest calls a slot ending in "_data" first and then runs the
// slot of the same name once per row.
class TestResourceManifest : public QObject
{
    Q_OBJECT

private slots:
    void manifestIsComplete();
    void pathLoads_data();
    void pathLoads();
    void sizesFitTheirPlaces_data();
    void sizesFitTheirPlaces();
    void stateVariantsDiffer();
    void soundsBesideTheProgram_data();
    void soundsBesideTheProgram();
};

void TestResourceManifest::manifestIsComplete()
{
    QStringList paths = manifest();
    // An unreadable or cut-off manifest would leave the per-path test with few or no rows, so the
    // count is checked here.
    QVERIFY2(paths.size() > 300, qPrintable(QString::number(paths.size())));
    // removeDuplicates returns how many entries it dropped, so 0 means each path is listed once.
    QCOMPARE(paths.removeDuplicates(), 0);
    for (const QString& p : paths)
        QVERIFY2(p.startsWith(QLatin1String(":/")), qPrintable(p));
}

void TestResourceManifest::pathLoads_data()
{
    QTest::addColumn<QString>("path");
    // The path is also the row's name, so a failure says which resource it concerns.
    for (const QString& p : manifest())
        QTest::newRow(qPrintable(p)) << p;
}

void TestResourceManifest::pathLoads()
{
    QFETCH(QString, path);
    // Tested first so that an absent file is reported as such and not as a broken picture.
    QVERIFY2(QFile::exists(path), "missing from the bundles");
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("png") || suffix == QLatin1String("ico")) {
        QFile raw(path);
        QVERIFY(raw.open(QIODevice::ReadOnly));
        // Qt can recognise a picture by its content whatever its suffix, so loading alone would
        // not reveal another format under a .png or .ico name. The signature bytes do. Their
        // lengths are passed explicitly because the icon signature begins with zero bytes, where a
        // plain C string would end.
        const QByteArray head = raw.read(8);
        if (suffix == QLatin1String("png"))
            QCOMPARE(head, QByteArray("\x89PNG\r\n\x1a\n", 8));
        else
            QCOMPARE(head.left(4), QByteArray("\0\0\1\0", 4));
        const QPixmap pixmap(path);
        QVERIFY(!pixmap.isNull());
        QVERIFY2(pixmap.width() >= 4 && pixmap.width() <= 400 && pixmap.height() >= 4 && pixmap.height() <= 400,
                 qPrintable(QStringLiteral("%1x%2").arg(pixmap.width()).arg(pixmap.height())));
        // Not an empty canvas.
        const QImage img = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
        // Counts pixels with any opacity at all; a single one is enough to pass.
        int opaque = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                opaque += qAlpha(img.pixel(x, y)) > 0 ? 1 : 0;
        QVERIFY2(opaque > 0, "nothing drawn");
    } else if (suffix == QLatin1String("gif")) {
        QMovie movie(path);
        QVERIFY(movie.isValid());
        QVERIFY(movie.frameCount() > 1);
        // On a fresh movie the first jump lands on frame 0, and the two further jumps below reach
        // frame 2, which is the one compared with it.
        QVERIFY(movie.jumpToNextFrame());
        const QImage first = movie.currentImage();
        QVERIFY(!first.isNull());
        QVERIFY(movie.jumpToNextFrame());
        QVERIFY(movie.jumpToNextFrame());
        QVERIFY(!movie.currentImage().isNull());
        QVERIFY(movie.currentImage() != first); // it moves
    } else if (suffix == QLatin1String("qm")) {
        QTranslator translator;
        QVERIFY(translator.load(path));
        // A translation file can load and still hold no messages.
        QVERIFY(!translator.isEmpty());
    } else {
        // A new kind of file in the manifest fails until a branch for it is added above.
        QFAIL("unexpected kind of resource");
    }
}

void TestResourceManifest::sizesFitTheirPlaces_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QSize>("size");
    // The layouts these pictures fill without scaling.
    QTest::newRow("title bar close") << ":/Resources/mine/close_nor.png" << QSize(36, 36);
    // The empty start page's centred picture, not an arrow-sized icon.
    QTest::newRow("start page picture") << ":/Resources/msgpage/back_jzt.png" << QSize(160, 160);
    QTest::newRow("shortcut button icon") << ":/Resources/msgpage/shortcutmenu/1007.png" << QSize(24, 24);
    QTest::newRow("title bar minimise hover") << ":/Resources/mine/min_hover.png" << QSize(36, 36);
    QTest::newRow("title bar restore pressed") << ":/Resources/mine/restore_press.png" << QSize(36, 36);
    // The login and updater buttons are 26 pixels high, not 36 like the title bar pictures above.
    QTest::newRow("login minimise") << ":/Resources/login/min1.png" << QSize(36, 26);
    QTest::newRow("updater close") << ":/Resources/X1.png" << QSize(36, 26);
    QTest::newRow("loading animation") << ":/ImageView/Resources/loading.gif" << QSize(70, 70);
    // The number in a mask's name is the length of its side in pixels.
    QTest::newRow("mask 30") << ":/Resources/mask30.png" << QSize(30, 30);
    QTest::newRow("mask 100") << ":/Resources/mask100.png" << QSize(100, 100);
    QTest::newRow("title menu") << ":/Resources/msgpage/chatTitleMenu/报价-默认.png" << QSize(24, 24);
    QTest::newRow("send tool bar") << ":/Resources/msgpage/chatSendMenu/face_nor.png" << QSize(24, 24);
    QTest::newRow("voice frame") << ":/tks/Resources/tks/AudioONLeft0.png" << QSize(16, 16);
    QTest::newRow("page arrow") << ":/Resources/Historyrecord/1-1.png" << QSize(30, 30);
    QTest::newRow("logo") << ":/Resources/logo.png" << QSize(191, 45);
    QTest::newRow("expression") << ":/Resources/msgpage/expression/尴尬.png" << QSize(120, 120);
}

void TestResourceManifest::sizesFitTheirPlaces()
{
    QFETCH(QString, path);
    QFETCH(QSize, size);
    if (path.endsWith(QLatin1String(".gif"))) {
        QMovie movie(path);
        // A movie has no current image until a frame is read, so frame 0 is loaded before its size
        // is taken.
        QVERIFY(movie.jumpToFrame(0));
        QCOMPARE(movie.currentImage().size(), size);
    } else {
        // A picture that fails to load has size 0x0 and so fails the comparison too.
        QCOMPARE(QImage(path).size(), size);
    }
}

void TestResourceManifest::stateVariantsDiffer()
{
    QMap<QString, QStringList> families;
    for (const QString& p : manifest()) {
        // Ignores case so that files ending in ".PNG" are included.
        if (p.endsWith(QLatin1String(".png"), Qt::CaseInsensitive))
            families[family(p)] << p;
    }
    int compared = 0;
    QStringList alike;
    for (const QStringList& members : qAsConst(families)) {
        for (int i = 0; i < members.size(); ++i) {
            // Starting at i + 1 compares each pair once and no picture with itself: four states
            // give 6 pairs.
            for (int j = i + 1; j < members.size(); ++j) {
                const QImage a(members[i]);
                const QImage b(members[j]);
                if (a.size() != b.size())
                    continue; // masks of several sizes, not states
                ++compared;
                // Below 2 percent two states count as alike. A 24x24 picture has 576 pixels, so 11
                // clearly different ones are too few and 12 are enough.
                if (differingShare(a, b) < 0.02)
                    alike << members[i] + QLatin1String(" ~ ") + members[j];
            }
        }
    }
    // If the family pattern stopped grouping names, no pair would be compared and the list of
    // alike pictures would be empty, so a minimum number of pairs is required.
    QVERIFY2(compared > 150, qPrintable(QString::number(compared)));
    // Pairs are collected first, so one run reports them all.
    QVERIFY2(alike.isEmpty(), qPrintable(alike.join(QLatin1String("\n"))));
}

void TestResourceManifest::soundsBesideTheProgram_data()
{
    QTest::addColumn<QString>("file");
    // Each name becomes a path relative to the program's folder, such as "sound/jzt_msg.wav".
    for (const char* name : { "jzt_msg", "jzt_inquiry", "jzt_quote", "jzt_order", "cancel_order" })
        QTest::newRow(name) << QStringLiteral("sound/%1.wav").arg(QLatin1String(name));
    QTest::newRow("logo") << QStringLiteral("Resources/logo.png");
    QTest::newRow("about logo") << QStringLiteral("Resources/aboutlogo.png");
    QTest::newRow("tools logo") << QStringLiteral("Resources/phplogo.png");
}

void TestResourceManifest::soundsBesideTheProgram()
{
    QFETCH(QString, file);
    // These are ordinary files on disk, not ":/" resources, so they must be in the binary folder
    // before the test runs.
    QFile f(QStringLiteral(QUORVEL_BIN_DIR "/") + file);
    QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(f.fileName()));
    const QByteArray data = f.readAll();
    if (file.endsWith(QLatin1String(".wav"))) {
        // 16-bit PCM the audio page plays, a fraction of a second to a few seconds long.
        QVERIFY(data.startsWith("RIFF"));
        // The fixed offsets below suit the plain 44-byte WAV header: format tag at 20, sample rate
        // at 24, bits per sample at 34, data length at 40.
        QCOMPARE(data.mid(8, 8), QByteArray("WAVEfmt "));
        QCOMPARE(qFromLittleEndian<quint16>(data.constData() + 20), quint16(1));
        QCOMPARE(qFromLittleEndian<quint16>(data.constData() + 34), quint16(16));
        const quint32 rate = qFromLittleEndian<quint32>(data.constData() + 24);
        const quint32 bytes = qFromLittleEndian<quint32>(data.constData() + 40);
        // The sound data must directly follow the header and reach the end of the file; an extra
        // chunk before or after it breaks this equality.
        QCOMPARE(int(bytes), data.size() - 44);
        // Two bytes make one sample. For one channel at 8000 samples per second the limits are 800
        // and 40000 samples, which is 0.1 and 5 seconds.
        QVERIFY(bytes / 2 > rate / 10 && bytes / 2 < rate * 5);
    } else {
        QImage img;
        QVERIFY(img.loadFromData(data));
        QVERIFY(!img.isNull());
    }
}

// QPixmap needs a GUI application object, so this test cannot use the guiless main.
QTEST_MAIN(TestResourceManifest)
#include "tst_resourcemanifest.moc"
