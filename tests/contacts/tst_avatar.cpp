// The avatar label: pictures, letter tiles, default images from the cache's
// folders, rounded corners, and a repaint only when one of its ids changes.
#include "CFriendsImpl.h"
#include "EventUpdateUI.h"
#include "HVAvatar.h"
#include "HVPlatform.h"
#include "HVUser.h"
#include "IContextService.h"
#include "PeerImageReader.h"
#include "TestHome.h"

#include <QtTest>

namespace {

const QColor kTile(0x32, 0x96, 0xFA);
const QColor kPairBackground(0xA0, 0xB5, 0xCC);
// Also stored as the picture of the user "default", whose label must then show a letter tile and
// not this image.
const QString kDefaultPerson = QStringLiteral(":/Resources/person_smalldefaultavater.png");

IContextService* ctx()
{
    return HVPlatform::instance()->getContextService();
}

// Pictures are decoded on the picture reader's threads: the first paint asks
// for them, the second shows them.
QImage shown(HVAvatar& avatar)
{
    avatar.grab();
    PeerImageReader::waitForDone();
    QCoreApplication::processEvents();
    return avatar.grab().toImage();
}

// Builds a fresh label for each image, all at the same size, so results can be compared pixel by
// pixel. The kind is a plain int so that numbers without a picture, such as 99 in blank(), can be
// passed too.
QImage grabbed(int kind, const QStringList& ids, int size = 40)
{
    HVAvatar avatar(kind, ids);
    avatar.resize(size, size);
    return shown(avatar);
}

// What the label looks like when it draws nothing.
QImage blank()
{
    return grabbed(99, {});
}

// Compares exactly, so the blended pixels at the edge of a letter do not count as its colour.
bool hasColour(const QImage& image, const QColor& colour)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) == colour)
                return true;
    return false;
}

class PaintCounter : public QObject
{
public:
    int paints = 0;

protected:
    // Returning false lets the event go on to the label, which paints as usual. A grab() is
    // counted as well, because it renders through a paint event.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

} // namespace

class TestAvatar : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void pictures_data();
    void pictures();
    void letterTiles();
    void userPair();
    void roundedCorners();
    void repaintsWhenItsPictureArrives();
    void pressEmitsClicked();

private:
    QString writeImage(const QString& path, const QColor& colour);
    QString logoPath(int cacheKind, const QString& id);
    void addUser(const QString& id, const QString& nick, const QString& avatar);

    TestHome m_home;
    QString m_red;
    QString m_green;
};

// Ends the whole run when the file cannot be written, since QVERIFY cannot be used in a function
// that returns a value. An existing file at the path is overwritten.
QString TestAvatar::writeImage(const QString& path, const QColor& colour)
{
    QImage image(100, 100, QImage::Format_ARGB32);
    image.fill(colour);
    if (!image.save(path, "PNG"))
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// Asks the application for the path, so the logos written here lie where the label looks for them.
// The cache's numbers are not the label's: an organisation is kind 2 for HVAvatar, but
// pictures_data() finds its logo under cache kind 1.
QString TestAvatar::logoPath(int cacheKind, const QString& id)
{
    return CFriendsImpl::instance()->getLocalImagePath(cacheKind, id, QString());
}

void TestAvatar::addUser(const QString& id, const QString& nick, const QString& avatar)
{
    HVUser user;
    user.setID(id);
    user.setNick(nick);
    user.setAvatar(avatar);
    ctx()->OnAddUser(user);
}

void TestAvatar::initTestCase()
{
    HVPlatform::instance()->init(nullptr, nullptr, nullptr);
    ctx()->GetMySelf()->setPhone(QStringLiteral("13800001001"));
    m_red = writeImage(m_home.filePath(QStringLiteral("red.png")), Qt::red);
    m_green = writeImage(m_home.filePath(QStringLiteral("green.png")), Qt::green);
    // Stops here if the resources are not built in; otherwise the comparisons with default images
    // would fail for a reason hard to see.
    QVERIFY(!QImage(kDefaultPerson).isNull());

    // Organisation 7 and alliance 9 get a logo in different colours. Alliance 7 gets none, so its
    // case fails if the two caches are mixed up.
    writeImage(logoPath(CFriendsImpl::OrganLogo, QStringLiteral("7")), Qt::red);
    writeImage(logoPath(CFriendsImpl::UnionLogo, QStringLiteral("9")), Qt::green);
    // An existing file of zero length: finding the file is not enough, it has to decode, or the
    // default image is shown.
    QFile empty(logoPath(CFriendsImpl::OrganLogo, QStringLiteral("8")));
    QVERIFY(empty.open(QIODevice::WriteOnly));
    empty.close();

    // The nicknames are chosen for the letter they give. "张三" and "三" both end in 三 and must draw
    // the same tile, while "三张" ends in 张 and must differ.
    addUser(QStringLiteral("pic"), QStringLiteral("李四"), m_green);
    addUser(QStringLiteral("default"), QStringLiteral("张三"), kDefaultPerson);
    addUser(QStringLiteral("unreadable"), QStringLiteral("张三"), m_home.filePath(QStringLiteral("none.png")));
    addUser(QStringLiteral("last"), QStringLiteral("三"), QString());
    addUser(QStringLiteral("first"), QStringLiteral("三张"), QString());
}

// Each case must look exactly like a plain image label showing `reference`
// (empty: like a label that draws nothing).
void TestAvatar::pictures_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QStringList>("ids");
    QTest::addColumn<QString>("reference");
    const QString organDefault = QStringLiteral(":/Resources/organization_bigdefaultavater.png");
    const QString allianceDefault = QStringLiteral(":/Resources/alliance_bigdefaultavater.png");
    QTest::newRow("file, first of two") << 0 << QStringList { m_red, m_green } << m_red;
    QTest::newRow("file, none") << 0 << QStringList() << QString();
    QTest::newRow("file that does not load") << 0 << QStringList { m_home.filePath("none.png") } << QString();
    QTest::newRow("user with a picture") << 1 << QStringList { "pic" } << m_green;
    QTest::newRow("users, none") << 1 << QStringList() << QString();
    QTest::newRow("organisation logo") << 2 << QStringList { "7" } << logoPath(1, "7");
    QTest::newRow("organisation logo missing") << 2 << QStringList { "6" } << organDefault;
    QTest::newRow("organisation logo empty") << 2 << QStringList { "8" } << organDefault;
    QTest::newRow("organisation, no id") << 2 << QStringList() << organDefault;
    // As a path this would climb out of the logo folder. The default image is expected, as for an
    // organisation without a logo.
    QTest::newRow("organisation id that is no name") << 2 << QStringList { "../7" } << organDefault;
    QTest::newRow("alliance logo") << 3 << QStringList { "9" } << logoPath(3, "9");
    QTest::newRow("alliance logo missing") << 3 << QStringList { "7" } << allianceDefault;
    // The file itself is a good picture, so an empty label can only come from the kind.
    QTest::newRow("other kind") << 4 << QStringList { m_red } << QString();
}

void TestAvatar::pictures()
{
    QFETCH(int, kind);
    QFETCH(QStringList, ids);
    QFETCH(QString, reference);
    const QImage expected = reference.isEmpty() ? blank() : grabbed(HVAvatar::None, { reference });
    // Had the reference failed to load, both images would be blank and the comparison below would
    // pass without proving anything.
    if (!reference.isEmpty())
        QVERIFY(expected != blank());
    QCOMPARE(grabbed(kind, ids), expected);
}

void TestAvatar::letterTiles()
{
    // No user, no picture: a plain tile.
    const QImage unknown = grabbed(HVAvatar::User, { "nobody" });
    QCOMPARE(unknown.pixelColor(20, 20), kTile);
    // Letters are drawn in white, so a tile without white carries no letter.
    QVERIFY(!hasColour(unknown, Qt::white));

    // The default picture and an unreadable file both give the nickname's
    // last character on the tile.
    const QImage defaultPicture = grabbed(HVAvatar::User, { "default" });
    // Two pixels from the left edge, clear of the letter in the middle, so this reads the tile
    // itself.
    QCOMPARE(defaultPicture.pixelColor(2, 20), kTile);
    QVERIFY(hasColour(defaultPicture, Qt::white));
    QCOMPARE(grabbed(HVAvatar::User, { "unreadable" }), defaultPicture);
    QCOMPARE(grabbed(HVAvatar::User, { "last" }), defaultPicture);
    QVERIFY(grabbed(HVAvatar::User, { "first" }) != defaultPicture);
}

void TestAvatar::userPair()
{
    // At 40 x 40 each picture is 20 x 20: the left one covers x 0 to 19, the right one x 20 to 39,
    // both y 10 to 29. The points at y 20 therefore hit the pictures, those at y 5 and 35 the
    // background.
    const QImage pair = grabbed(HVAvatar::User, { "pic", "nobody" });
    // Half-size pictures side by side, vertically centred on the background.
    QCOMPARE(pair.pixelColor(10, 20), QColor(Qt::green));
    QCOMPARE(pair.pixelColor(30, 20), kTile);
    QCOMPARE(pair.pixelColor(10, 5), kPairBackground);
    QCOMPARE(pair.pixelColor(30, 35), kPairBackground);
    // A third id changes nothing; only the first two are drawn.
    QCOMPARE(grabbed(HVAvatar::User, { "pic", "nobody", "default" }), pair);
    // A pair's letters are drawn too.
    QVERIFY(grabbed(HVAvatar::User, { "pic", "default" }) != pair);
}

void TestAvatar::roundedCorners()
{
    HVAvatar avatar(HVAvatar::None, { m_red });
    avatar.resize(40, 40);
    avatar.setImageSize(40, 10);
    QImage image = shown(avatar);
    QCOMPARE(image.pixelColor(20, 20), QColor(Qt::red));
    // The middle of the top edge is still red, so the loop below finds rounded corners and not a
    // picture that is smaller on all sides.
    QCOMPARE(image.pixelColor(20, 0), QColor(Qt::red));
    for (const QPoint& corner : { QPoint(0, 0), QPoint(39, 0), QPoint(0, 39), QPoint(39, 39) })
        QVERIFY2(image.pixelColor(corner) != QColor(Qt::red),
            qPrintable(QStringLiteral("%1,%2").arg(corner.x()).arg(corner.y())));

    // The picture keeps the image size, not the widget's.
    avatar.setImageSize(20, 3);
    image = shown(avatar);
    // A 20 x 20 picture in the top left of the 40 x 40 label: (10, 10) lies inside it, (30, 30)
    // outside.
    QCOMPARE(image.pixelColor(10, 10), QColor(Qt::red));
    QVERIFY(image.pixelColor(30, 30) != QColor(Qt::red));
}

void TestAvatar::repaintsWhenItsPictureArrives()
{
    const QString id = QStringLiteral("org5");
    const QString logo = logoPath(CFriendsImpl::OrganLogo, id);
    // The label must start without its logo, so that `before` shows the default image.
    QFile::remove(logo);
    HVAvatar avatar(HVAvatar::Organisation, { id });
    avatar.resize(40, 40);
    PaintCounter counter;
    avatar.installEventFilter(&counter);
    avatar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&avatar));
    QTRY_VERIFY(counter.paints > 0);
    const QImage before = avatar.grab().toImage();
    QCoreApplication::processEvents();

    writeImage(logo, Qt::red);
    // Taken after the grab above, which itself counts as a paint. From here on, a higher number
    // can only come from the notifications.
    const int paints = counter.paints;
    // Other ids, and the same id in other letter case, are not ours.
    EventUpdateUI::instance()->notifyUpdateUI(QStringLiteral("ORG5"));
    EventUpdateUI::instance()->notifyUpdateUI(QStringLiteral("org"));
    // A repaint is requested through posted events, so two rounds are run to give an unwanted one
    // the chance to show up in the count.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    QCOMPARE(counter.paints, paints);

    EventUpdateUI::instance()->notifyUpdateUI(id);
    // The first repaint asks the picture reader for the new file and the second shows it, hence a
    // rise of at least two over `paints`.
    QTRY_VERIFY(counter.paints > paints);
    // It repaints again once the new picture is decoded.
    QTRY_VERIFY(counter.paints > paints + 1);
    const QImage after = avatar.grab().toImage();
    QVERIFY(after != before);
    QCOMPARE(after, grabbed(HVAvatar::None, { logo }));
}

void TestAvatar::pressEmitsClicked()
{
    HVAvatar avatar;
    avatar.resize(40, 40);
    QSignalSpy clicked(&avatar, &HVAvatar::clicked);
    QTest::mousePress(&avatar, Qt::LeftButton);
    QTest::mouseRelease(&avatar, Qt::LeftButton);
    QTest::mousePress(&avatar, Qt::RightButton);
    // Two presses give two signals: either button counts, and the release adds none.
    QCOMPARE(clicked.count(), 2);
}

QTEST_MAIN(TestAvatar)
#include "tst_avatar.moc"
