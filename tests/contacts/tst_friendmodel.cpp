// The table-model base: rows with their marks and heights, the roles it
// answers, headers, the avatar of a row's subject, and indexes it refuses.
#include "CFriendDataBaseModel.h"
#include "HVOrganize.h"
#include "HVPlatform.h"
#include "HVUser.h"
#include "IContextService.h"
#include "TestHome.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QtTest>

namespace {

// Roles under which the base model keeps two independent booleans per row. Plain ints let them go
// straight into the test tables and the role loops.
constexpr int kFirstMark = Qt::UserRole + 8;
constexpr int kSecondMark = Qt::UserRole + 22;

// Cell 0 is the subject's id, cell 1 its kind.
class Fixture : public CFriendDataBaseModel
{
public:
    // The number of headers sets the number of columns: two by default, three where a test passes
    // its own list.
    explicit Fixture(const QStringList& headers = { QStringLiteral("名称"), QStringLiteral("操作") })
    {
        m_headers = headers;
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        // This check comes first because the cells are fetched by row number alone, and an index
        // from another model could carry a row that does not exist here.
        if (!isOwnIndex(index))
            return QVariant();
        if (role == Qt::UserRole + 1)
            return cell(index.row(), 0);
        // toInt() turns text that is not a number into 0, so a row without this cell has kind 0.
        if (role == Qt::UserRole + 18)
            return cellText(index.row(), 1).toInt();
        return CFriendDataBaseModel::data(index, role);
    }
    // Opens the base's height list to the tests, which check that it does not grow with every
    // refill.
    int heightEntries() const { return m_heights.size(); }
};

// Reads the ids through data(), so a comparison covers the order of the rows as a view would see
// it.
QStringList idsOf(const QAbstractItemModel& model)
{
    QStringList ids;
    for (int row = 0; row < model.rowCount(); ++row)
        ids.append(model.data(model.index(row, 0), Qt::UserRole + 1).toString());
    return ids;
}

// Reads through column 1 while the tests set heights through column 0, which also shows that a
// height belongs to the whole row.
int heightOf(const QAbstractItemModel& model, int row)
{
    return model.data(model.index(row, 1), Qt::SizeHintRole).toSize().height();
}

} // namespace

class TestFriendModel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void newRows();
    void rowOperations();
    void setDataByRole_data();
    void setDataByRole();
    void heightsStayWithPositions();
    void headers_data();
    void headers();
    void refusedIndexes();
    void avatarPath_data();
    void avatarPath();

private:
    TestHome m_home;
};

// The avatar test takes its context service from the platform, so this must run first.
void TestFriendModel::initTestCase()
{
    HVPlatform::instance()->init(nullptr, nullptr, nullptr);
}

void TestFriendModel::newRows()
{
    Fixture model;
    // Watches the model's signals and structure throughout the test and reports a breach as an
    // ordinary test failure.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(model.rowCount(), 0);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    // With no rows there is no range to announce, so both calls must stay silent.
    model.clearRowDatas();
    model.refreshAll();
    QCOMPARE(removed.count(), 0);
    QCOMPARE(changed.count(), 0);

    model.appendRowData({ QStringLiteral("a"), QStringLiteral("7") });
    // Used below as a parent as well: cells of a table have no children, so both counts under it
    // are 0.
    const QModelIndex index = model.index(0, 1);
    QCOMPARE(model.rowCount(index), 0);
    QCOMPARE(model.columnCount(index), 0);
    QCOMPARE(model.columnCount(), 2);
    // A fresh row answers with a valid false and not with an empty variant.
    QCOMPARE(model.data(index, kFirstMark), QVariant(false));
    QCOMPARE(model.data(index, kSecondMark), QVariant(false));
    // Until a height is set, a row is 50 high. The width stays 0.
    QCOMPARE(model.data(index, Qt::SizeHintRole).toSize(), QSize(0, 50));
    const QFont font = model.data(index, Qt::FontRole).value<QFont>();
    QCOMPARE(font.family(), QStringLiteral("微软雅黑"));
    QCOMPARE(font.pixelSize(), 14);
    // The base does not turn cells into display text, even though this row has data. That is left
    // to the derived model.
    QVERIFY(!model.data(index, Qt::DisplayRole).isValid());
}

void TestFriendModel::rowOperations()
{
    Fixture model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);

    model.appendRowData({ QStringLiteral("b") });
    model.appendRowData({ QStringLiteral("c") });
    model.prependRowData({ QStringLiteral("a") });
    QCOMPARE(idsOf(model), QStringList({ "a", "b", "c" }));
    QCOMPARE(inserted.count(), 3);
    // Argument 1 of rowsInserted is the first new row and argument 2 the last.
    QCOMPARE(inserted.last().at(1).toInt(), 0); // prepended at the top
    // Marks travel with their rows.
    QVERIFY(model.setData(model.index(2, 0), true, kFirstMark));
    // Row 2 ("c") has the first mark and row 1 ("b") the second. Once "a" is removed they must be
    // found at rows 1 and 0.
    QVERIFY(model.setData(model.index(1, 0), true, kSecondMark));

    model.removeRowData(0);
    QCOMPARE(idsOf(model), QStringList({ "b", "c" }));
    QCOMPARE(model.data(model.index(1, 0), kFirstMark), QVariant(true));
    QCOMPARE(model.data(model.index(0, 0), kSecondMark), QVariant(true));
    QCOMPARE(model.data(model.index(0, 0), kFirstMark), QVariant(false));

    removed.clear();
    // One below and one past the valid rows: both are ignored without a signal.
    model.removeRowData(-1);
    model.removeRowData(model.rowCount());
    QCOMPARE(removed.count(), 0);
    QCOMPARE(model.rowCount(), 2);

    inserted.clear();
    model.setRowDatas({ { QStringLiteral("x") }, { QStringLiteral("y") }, { QStringLiteral("z") } });
    QCOMPARE(idsOf(model), QStringList({ "x", "y", "z" }));
    QCOMPARE(removed.count(), 1); // the old rows, then the new ones
    QCOMPARE(inserted.count(), 1);
    // The three new rows arrive as one range, 0 to 2, and carry none of the marks set earlier.
    QCOMPARE(inserted.first().at(2).toInt(), 2);
    for (int row = 0; row < 3; ++row) {
        QCOMPARE(model.data(model.index(row, 0), kFirstMark), QVariant(false));
        QCOMPARE(model.data(model.index(row, 0), kSecondMark), QVariant(false));
    }

    // Created only now, so the changes announced by the setData() calls above are not counted.
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    model.refreshAll();
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.first().at(0).toModelIndex(), model.index(0, 0));
    // One signal spans the whole table, from the first cell to row 2, column 1.
    QCOMPARE(changed.first().at(1).toModelIndex(), model.index(2, 1));

    removed.clear();
    model.clearRowDatas();
    QCOMPARE(model.rowCount(), 0);
    QCOMPARE(removed.count(), 1);
    // Replacing nothing with nothing announces no removal, so the count stays at 1.
    model.setRowDatas({});
    QCOMPARE(removed.count(), 1);
}

// Each row gives a role, the value written, whether setData() takes it, and what data() returns
// afterwards. The height goes in as a number and comes back as a size, 35 as QSize(0, 35), and the
// second mark turns 1 into true.
void TestFriendModel::setDataByRole_data()
{
    QTest::addColumn<int>("role");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QVariant>("after");

    QTest::newRow("row height") << int(Qt::SizeHintRole) << QVariant(35) << true << QVariant(QSize(0, 35));
    QTest::newRow("first mark") << kFirstMark << QVariant(true) << true << QVariant(true);
    QTest::newRow("second mark") << kSecondMark << QVariant(1) << true << QVariant(true);
    QTest::newRow("display: not the base's") << int(Qt::DisplayRole) << QVariant("x") << false << QVariant();
    QTest::newRow("edit: not the base's") << int(Qt::EditRole) << QVariant("x") << false << QVariant();
    QTest::newRow("a user role it does not keep") << int(Qt::UserRole + 3) << QVariant("x") << false << QVariant();
}

void TestFriendModel::setDataByRole()
{
    QFETCH(int, role);
    QFETCH(QVariant, value);
    QFETCH(bool, accepted);
    QFETCH(QVariant, after);

    // Three columns let the test write through the middle one and read through the last, proving
    // that the value is kept per row.
    Fixture model({ "a", "b", "c" });
    model.appendRowData({ QStringLiteral("r0") });
    model.appendRowData({ QStringLiteral("r1") });
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QCOMPARE(model.setData(model.index(1, 1), value, role), accepted);
    QCOMPARE(model.data(model.index(1, 2), role), after);
    // A refused write must also be silent, since a signal would make views repaint for nothing.
    if (!accepted) {
        QCOMPARE(changed.count(), 0);
        return;
    }
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.first().at(0).toModelIndex(), model.index(1, 0));
    // The range covers columns 0 to 2 although only column 1 was addressed, because every cell of
    // the row shares the value.
    QCOMPARE(changed.first().at(1).toModelIndex(), model.index(1, 2));
    // The other row keeps its own values.
    QVERIFY(model.data(model.index(0, 0), role) != after);
}

// Heights belong to row positions and outlive the rows themselves. Clearing keeps them, so "d"
// inherits the 80 set for "a". Removing row 0 drops its entry, so "e" is back at 50.
void TestFriendModel::heightsStayWithPositions()
{
    Fixture model;
    for (const char* id : { "a", "b", "c" })
        model.appendRowData({ QString::fromLatin1(id) });
    model.setData(model.index(0, 0), 80, Qt::SizeHintRole);

    model.clearRowDatas();
    model.appendRowData({ QStringLiteral("d") });
    QCOMPARE(heightOf(model, 0), 80);
    model.removeRowData(0);
    model.appendRowData({ QStringLiteral("e") });
    QCOMPARE(heightOf(model, 0), 50);

    // Refilling again and again keeps one height per position used.
    for (int round = 0; round < 20; ++round)
        model.setRowDatas({ { QStringLiteral("x") }, { QStringLiteral("y") } });
    // Twenty refills of two rows leave 2 entries, not 40.
    QCOMPARE(model.heightEntries(), 2);
    model.prependRowData({ QStringLiteral("top") });
    // Set after the prepend, so only the new top row gets 64 and the row pushed down to position 1
    // keeps 50.
    model.setData(model.index(0, 0), 64, Qt::SizeHintRole);
    QCOMPARE(heightOf(model, 0), 64);
    QCOMPARE(heightOf(model, 1), 50);
}

// With two labels the valid sections are 0 and 1, so 2 and -1 test both edges. The vertical header
// gives neither text nor alignment.
void TestFriendModel::headers_data()
{
    QTest::addColumn<int>("section");
    QTest::addColumn<int>("orientation");
    QTest::addColumn<int>("role");
    QTest::addColumn<QVariant>("expected");

    QTest::newRow("label") << 1 << int(Qt::Horizontal) << int(Qt::DisplayRole) << QVariant("操作");
    QTest::newRow("past the labels") << 2 << int(Qt::Horizontal) << int(Qt::DisplayRole) << QVariant();
    QTest::newRow("before the labels") << -1 << int(Qt::Horizontal) << int(Qt::DisplayRole) << QVariant();
    // 132 is Qt::AlignCenter as a number: AlignVCenter (128) plus AlignHCenter (4).
    QTest::newRow("centred") << 0 << int(Qt::Horizontal) << int(Qt::TextAlignmentRole) << QVariant(132);
    QTest::newRow("other role") << 0 << int(Qt::Horizontal) << int(Qt::ToolTipRole) << QVariant();
    QTest::newRow("vertical label") << 0 << int(Qt::Vertical) << int(Qt::DisplayRole) << QVariant();
    QTest::newRow("vertical alignment") << 0 << int(Qt::Vertical) << int(Qt::TextAlignmentRole) << QVariant();
}

void TestFriendModel::headers()
{
    QFETCH(int, section);
    QFETCH(int, orientation);
    QFETCH(int, role);
    QFETCH(QVariant, expected);

    Fixture model;
    QCOMPARE(model.headerData(section, Qt::Orientation(orientation), role), expected);
    // The font is given in every case of the table, including sections out of range and the
    // vertical header.
    const QFont font = model.headerData(section, Qt::Orientation(orientation), Qt::FontRole).value<QFont>();
    QCOMPARE(font.pixelSize(), 14);
}

void TestFriendModel::refusedIndexes()
{
    Fixture model;
    model.appendRowData({ QStringLiteral("a") }); // shorter than the fixture reads
    // Larger than the model under test: its cell (0, 0) has a position that exists here too, so
    // only the owner tells them apart, while (4, 4) lies outside.
    QStandardItemModel other(5, 5);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    for (const QModelIndex& index : { QModelIndex(), other.index(0, 0), other.index(4, 4), model.index(1, 0) }) {
        // The first three roles are ones that setData() takes on a valid index, so here the
        // refusal is due to the index.
        for (int role : { int(Qt::SizeHintRole), kFirstMark, kSecondMark, int(Qt::FontRole) }) {
            QVERIFY(!model.data(index, role).isValid());
            QVERIFY(!model.setData(index, 1, role));
        }
    }
    QCOMPARE(changed.count(), 0);
    // A row without its kind cell reads as kind 0.
    QCOMPARE(model.data(model.index(0, 0), Qt::UserRole + 18).toInt(), 0);
    // Kind 0 falls back to the organisation picture.
    QCOMPARE(model.getAvatarPath(model.index(0, 0)), QStringLiteral(":/Resources/organization_smalldefaultavater.png"));
}

// Kinds 7, 8, -3 and -2 look the id up among organisations and -7 among users. A missing record
// and a record without a picture both end in the default for that kind. Kind 3 gives the
// organisation default even for 701, which has a logo.
void TestFriendModel::avatarPath_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("expected");

    const QString organ = QStringLiteral(":/Resources/organization_smalldefaultavater.png");
    const QString person = QStringLiteral(":/Resources/person_smalldefaultavater.png");
    QTest::newRow("organisation with a logo") << "701" << 7 << "/logos/701.png";
    QTest::newRow("kind 8 with a logo") << "701" << 8 << "/logos/701.png";
    QTest::newRow("kind -3 with a logo") << "701" << -3 << "/logos/701.png";
    QTest::newRow("kind -2 without a logo") << "702" << -2 << organ;
    QTest::newRow("unknown organisation") << "799" << 7 << organ;
    QTest::newRow("person with an avatar") << "u1" << -7 << "/avatars/u1.png";
    QTest::newRow("person without an avatar") << "u2" << -7 << person;
    QTest::newRow("unknown person") << "u9" << -7 << person;
    QTest::newRow("alliance kind: no lookup") << "701" << 3 << organ;
}

void TestFriendModel::avatarPath()
{
    QFETCH(QString, id);
    QFETCH(int, kind);
    QFETCH(QString, expected);

    // The context outlives a data row, so these four records are added again for each one, under
    // the same ids.
    IContextService* context = HVPlatform::instance()->getContextService();
    HVOrganize withLogo;
    withLogo.setID(QStringLiteral("701"));
    // An organisation's logo is stored as an extended parameter, while a user has an avatar field
    // of its own.
    withLogo.setExtendParam(
        QStringLiteral("organizeAvatar"), QStringLiteral("/logos/701.png"), QStringLiteral("business"));
    context->OnAddOrg(withLogo);
    HVOrganize plain;
    plain.setID(QStringLiteral("702"));
    context->OnAddOrg(plain);
    HVUser withAvatar;
    withAvatar.setID(QStringLiteral("u1"));
    withAvatar.setAvatar(QStringLiteral("/avatars/u1.png"));
    context->OnAddUser(withAvatar);
    HVUser without;
    without.setID(QStringLiteral("u2"));
    context->OnAddUser(without);

    Fixture model;
    model.appendRowData({ id, QString::number(kind) });
    // Asked through column 1, although the id is in cell 0: the result depends on the row and not
    // on the column.
    QCOMPARE(model.getAvatarPath(model.index(0, 1)), expected);
}

QTEST_MAIN(TestFriendModel)
#include "tst_friendmodel.moc"
