// The picture cache paths of users, organisations and business groups, and
// the delegate that paints cells without a focus frame.
#include "CFriendsImpl.h"
#include "CNoFocusDelegate.h"
#include "HVPlatform.h"
#include "HVUser.h"
#include "IContextService.h"
#include "TestHome.h"

#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QStandardItemModel>
#include <QtTest>

// Each path row asks CFriendsImpl for a picture path and compares it with one built under the
// TestHome folder. The phone of the current user is shared state in the HVPlatform singleton and
// part of that path, so each path test sets it before asking and does not depend on the order of
// the tests. The paint test compares rendered images instead.
class TestContactCache : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void localImagePath_data();
    void localImagePath();
    void noPathBeforeLogin();
    void focusFrameIsNotPainted();

private:
    TestHome m_home;
};

void TestContactCache::initTestCase()
{
    HVPlatform::instance()->init(nullptr, nullptr, nullptr);
}

void TestContactCache::localImagePath_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("remote");
    QTest::addColumn<QString>("expected"); // below the user's folder; "" when refused
    // Kinds 0, 1 and 3 build the name from the id, and kind 6 does so in a folder of its own; the
    // remote name given for the organisation leaves no trace in its path.
    QTest::newRow("user") << 0 << "42" << "" << "avatar/avatar_user_42@100h_100w.png";
    QTest::newRow("organisation") << 1 << "88" << "ignored/x.png" << "avatar/avatar_organize_88@100h_100w.png";
    QTest::newRow("business group") << 3 << "7" << "" << "avatar/avatar_union_7@100h_100w.png";
    QTest::newRow("car maker") << 6 << "15" << "" << "CarLogo/15@30h_30w.png";
    // Kinds 2, 4 and 5 keep the last part of the remote name: "organ/88_1700.jpg" becomes
    // "Organize/88_1700.jpg".
    QTest::newRow("organisation picture") << 2 << "88" << "organ/88_1700.jpg" << "Organize/88_1700.jpg";
    QTest::newRow("business picture") << 4 << "" << "organ/1_2_3.png" << "Bussiness/1_2_3.png";
    QTest::newRow("message picture") << 5 << "" << "m.png" << "Message/m.png";
    QTest::newRow("picture without remote") << 2 << "88" << "" << "avatar/";
    QTest::newRow("other kind") << 9 << "1" << "a/b.png" << "avatar/";
    QTest::newRow("id leaving the folder") << 1 << "../../x" << "" << "";
    // The last part here is "..", which would climb out of the Message folder, so the answer is an
    // empty path.
    QTest::newRow("remote name leaving the folder") << 5 << "" << "a/.." << "";
}

void TestContactCache::localImagePath()
{
    QFETCH(int, kind);
    QFETCH(QString, id);
    QFETCH(QString, remote);
    QFETCH(QString, expected);
    HVPlatform::instance()->getContextService()->GetMySelf()->setPhone(QStringLiteral("13800001001"));
    const QString path = CFriendsImpl::instance()->getLocalImagePath(kind, id, remote);
    if (expected.isEmpty()) {
        QCOMPARE(path, QString());
        return;
    }
    const QString base = QStringLiteral("%1/rec/files/13800001001/").arg(m_home.path());
    QCOMPARE(path, base + expected);
    // The folder is made; the file is not.
    QVERIFY(QFileInfo(QFileInfo(path).path()).isDir());
}

void TestContactCache::noPathBeforeLogin()
{
    // An empty phone stands for nobody logged in. Kind 1 with id 88 gets a path in the table
    // above, so the missing phone alone causes the refusal.
    HVPlatform::instance()->getContextService()->GetMySelf()->setPhone(QString());
    QCOMPARE(CFriendsImpl::instance()->getLocalImagePath(1, QStringLiteral("88"), QString()), QString());
}

void TestContactCache::focusFrameIsNotPainted()
{
    QStandardItemModel model(1, 1);
    model.setData(model.index(0, 0), QStringLiteral("cell"));
    QWidget host;
    QStyleOptionViewItem option;
    option.initFrom(&host);
    option.rect = QRect(0, 0, 80, 24);
    option.state |= QStyle::State_Selected | QStyle::State_Enabled;

    // Every call paints on a fresh white image with its own copy of the option, so the extra state
    // of one call cannot reach the next.
    const auto paint = [&](const QStyledItemDelegate& delegate, QStyle::State extra) {
        QImage image(80, 24, QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        QStyleOptionViewItem copy(option);
        copy.state |= extra;
        delegate.paint(&painter, copy, model.index(0, 0));
        return image;
    };
    CNoFocusDelegate noFocus;
    QStyledItemDelegate standard;
    // The standard delegate draws a focus frame here, the other one does not.
    QVERIFY(paint(standard, QStyle::State_HasFocus) != paint(standard, QStyle::State_None));
    // The check above proves that the style draws a frame at all; without it this equality could
    // hold by accident.
    QCOMPARE(paint(noFocus, QStyle::State_HasFocus), paint(standard, QStyle::State_None));
}

QTEST_MAIN(TestContactCache)
#include "tst_contactcache.moc"
