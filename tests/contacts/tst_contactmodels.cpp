// The contact table models: what each serves from a row's cells, the check
// and edit rules, headers, short rows, the sort proxy and the yellow pages.
#include "CAddChatMemberModel.h"
#include "CAddnewfriendModel.h"
#include "CAllianceYellowpageModel.h"
#include "CAllianceapplyModel.h"
#include "CChatRoomMemberModel.h"
#include "CChooseDiffAllianceObjecterModel.h"
#include "CChooseFriendModel.h"
#include "CChooseObjecterModel.h"
#include "CChooseObjectsModel.h"
#include "CChooseRoomMemberModel.h"
#include "CContributeClientModel.h"
#include "CDevelopmentalCustomerlModel.h"
#include "CEditCarSeriesModel.h"
#include "CMaincategoryBrand.h"
#include "CMaincategoryCarSerises.h"
#include "CNewfriendModel.h"
#include "COrganizationDetailpageModel.h"
#include "COrganizationStaffModel.h"
#include "COrganizationYellowpageModel.h"
#include "COtherUserCheckModel.h"
#include "COtherUserModel.h"
#include "COtherUserMoreCheckModel.h"
#include "COtherUserMoreModel.h"
#include "CReceiveraddressModel.h"
#include "CSetAllicnceManagerModel.h"
#include "CSortFilterProxyModel.h"
#include "CStaffmanageModel.h"
#include "CSystemInfoModel.h"
#include "CTagManagerModel.h"
#include "CTransferManagerModel.h"
#include "HVPlatform.h"
#include "TestHome.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// Base of the models' own roles: U + 1 is the id and U + 8 the check mark in the rows below.
// Offsets are used throughout so that a data row can be matched to the role number in a model.
constexpr int U = Qt::UserRole;
// Held as plain int because the expected alignment is compared through toInt() or as a QVariant
// holding a number.
constexpr int kCentred = Qt::AlignHCenter | Qt::AlignVCenter;
constexpr int kLeft = Qt::AlignLeft | Qt::AlignVCenter;

using Factory = std::function<CFriendDataBaseModel*(QObject*)>;

// Maps a name to a constructor call, so that a data row needs to carry no more than a string. A
// model added here is picked up by modelTester and shortRows without further work, while headers
// needs a row of its own. CEditCarSeriesModel takes a mode before the parent and is therefore
// entered twice, with 1 and with 0.
const QMap<QString, Factory>& factories()
{
    static const QMap<QString, Factory> kFactories {
        { "CAddChatMemberModel", [](QObject* p) { return new CAddChatMemberModel(p); } },
        { "CAddnewfriendModel", [](QObject* p) { return new CAddnewfriendModel(p); } },
        { "CContributeClientModel", [](QObject* p) { return new CContributeClientModel(p); } },
        { "CSetAllicnceManagerModel", [](QObject* p) { return new CSetAllicnceManagerModel(p); } },
        { "CTransferManagerModel", [](QObject* p) { return new CTransferManagerModel(p); } },
        { "CAllianceapplyModel", [](QObject* p) { return new CAllianceapplyModel(p); } },
        { "CChooseFriendModel", [](QObject* p) { return new CChooseFriendModel(p); } },
        { "CChooseObjecterModel", [](QObject* p) { return new CChooseObjecterModel(p); } },
        { "CChooseObjectsModel", [](QObject* p) { return new CChooseObjectsModel(p); } },
        { "CChooseRoomMemberModel", [](QObject* p) { return new CChooseRoomMemberModel(p); } },
        { "CChooseDiffAllianceObjecterModel", [](QObject* p) { return new CChooseDiffAllianceObjecterModel(p); } },
        { "CMaincategoryBrand", [](QObject* p) { return new CMaincategoryBrand(p); } },
        { "CMaincategoryCarSerises", [](QObject* p) { return new CMaincategoryCarSerises(p); } },
        { "CDevelopmentalCustomerlModel", [](QObject* p) { return new CDevelopmentalCustomerlModel(p); } },
        { "CEditCarSeriesModel", [](QObject* p) { return new CEditCarSeriesModel(1, p); } },
        { "CEditCarSeriesModel add", [](QObject* p) { return new CEditCarSeriesModel(0, p); } },
        { "CNewfriendModel", [](QObject* p) { return new CNewfriendModel(p); } },
        { "COrganizationStaffModel", [](QObject* p) { return new COrganizationStaffModel(p); } },
        { "CChatRoomMemberModel", [](QObject* p) { return new CChatRoomMemberModel(p); } },
        { "COtherUserCheckModel", [](QObject* p) { return new COtherUserCheckModel(p); } },
        { "COtherUserModel", [](QObject* p) { return new COtherUserModel(p); } },
        { "COtherUserMoreCheckModel", [](QObject* p) { return new COtherUserMoreCheckModel(p); } },
        { "COtherUserMoreModel", [](QObject* p) { return new COtherUserMoreModel(p); } },
        { "CReceiveraddressModel", [](QObject* p) { return new CReceiveraddressModel(p); } },
        { "CStaffmanageModel", [](QObject* p) { return new CStaffmanageModel(p); } },
        { "CSystemInfoModel", [](QObject* p) { return new CSystemInfoModel(p); } },
        { "CTagManagerModel", [](QObject* p) { return new CTagManagerModel(p); } },
    };
    return kFactories;
}

// Builds without a QObject parent, which leaves the unique_ptr as the sole owner. The name must be
// a key of the table: for an unknown one, value() returns an empty std::function and calling it
// throws.
std::unique_ptr<CFriendDataBaseModel> make(const QString& name)
{
    return std::unique_ptr<CFriendDataBaseModel>(factories().value(name)(nullptr));
}

// Cells "c0", "c1", ... so that a served value names its cell.
QStringList cells(int count)
{
    QStringList row;
    for (int k = 0; k < count; ++k)
        row.append(QStringLiteral("c%1").arg(k));
    return row;
}

// Reads the check marks from column 0, top to bottom. A model that serves nothing under U + 8
// reads as false, since toBool() of an invalid QVariant is false.
QList<bool> marksOf(const QAbstractItemModel& model)
{
    QList<bool> marks;
    for (int row = 0; row < model.rowCount(); ++row)
        marks.append(model.data(model.index(row, 0), U + 8).toBool());
    return marks;
}

// Lists one role of column 0 in row order, which turns a check of row order into a comparison of
// two string lists.
QStringList column0Cells(const QAbstractItemModel& model, int role)
{
    QStringList values;
    for (int row = 0; row < model.rowCount(); ++row)
        values.append(model.data(model.index(row, 0), role).toString());
    return values;
}

// Wraps a colour name in a QBrush variant, the form in which the Qt::ForegroundRole rows expect
// it. The colours under the models' own roles are expected as plain strings instead.
QVariant brush(const char* name)
{
    return QBrush(QColor(QLatin1String(name)));
}

} // namespace

// Feeds rows of text cells to the contact models and checks what comes back through data(),
// setData() and the signals. Qt Test runs each function ending in _data first and then calls its
// partner once per row; most of the partners look a model up by name through make(). Each call
// builds a new model, so no row depends on what an earlier one wrote. The row models are filled
// with appendRowData and the yellow pages with setValues before anything is read.
class TestContactModels : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void modelTester_data();
    void modelTester();
    void headers_data();
    void headers();
    void servedValues_data();
    void servedValues();
    void shortRows_data();
    void shortRows();
    void editRules_data();
    void editRules();
    void checkRules_data();
    void checkRules();
    void secretaryRowsMove_data();
    void secretaryRowsMove();
    void receiverAddressRows();
    void modelsWithoutParent();
    void sortProxy_data();
    void sortProxy();
    void yellowPageTester_data();
    void yellowPageTester();
    void yellowPages_data();
    void yellowPages();

private:
    TestHome m_home;
};

// Qt Test calls this once before the other test functions, so the models are built and read with
// the platform already initialised.
void TestContactModels::initTestCase()
{
    HVPlatform::instance()->init(nullptr, nullptr, nullptr);
}

// Uses each key of the factory table both as the tag and as the value. shortRows_data calls this
// function too, so a column added here must also suit that test.
void TestContactModels::modelTester_data()
{
    QTest::addColumn<QString>("name");
    for (const QString& name : factories().keys())
        QTest::newRow(qPrintable(name)) << name;
}

// Runs each model through its row operations under Qt's consistency checker. The checker is
// attached while the model is empty, so it follows each insertion, reset, change and removal from
// the first row on; the values read are not compared here.
void TestContactModels::modelTester()
{
    QFETCH(QString, name);
    auto model = make(name);
    QAbstractItemModelTester tester(model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    // Group heading rows, person rows, rows too short for what the model reads.
    model->appendRowData({ "1", "c1", "c2", "c3" });
    // Ten cells with "0" in front make a person row, while the row above starts with "1" and is a
    // heading. Cells 4 and 8 hold numbers for models that read one there.
    model->appendRowData({ "0", "c1", "c2", "c3", "1", "c5", "c6", "c7", "2", "c9" });
    model->appendRowData({});
    model->prependRowData({ "0" });
    // Mixes rows of ten cells with rows of two and three, so the loop below meets complete and
    // cut-off rows side by side.
    model->setRowDatas({ cells(10), { "1", "x" }, cells(3), cells(10) });
    for (int row = 0; row < model->rowCount(); ++row) {
        for (int column = 0; column < model->columnCount(); ++column) {
            const QModelIndex index = model->index(row, column);
            // Visits roles 0 to 40, then jumps to U and goes on to U + 40, which makes 82 roles
            // per cell. The jump skips the numbers between Qt's own roles and the custom ones.
            for (int role = 0; role <= U + 40; role == 40 ? role = U : ++role)
                model->data(index, role);
        }
    }
    // The results of these writes are ignored because the models differ in what they accept. What
    // counts is that the checker sees consistent signals, also where a check moves rows, as in
    // CSetAllicnceManagerModel.
    model->setData(model->index(0, 0), true, U + 8);
    model->setData(model->index(3, 0), true, U + 8);
    model->setData(model->index(1, 0), 64, Qt::SizeHintRole);
    model->removeRowData(1);
    model->refreshAll();
    model->clearRowDatas();
    QCOMPARE(model->rowCount(), 0);
}

// Pairs a model name with its full header row. The length of the list matters as well, because
// headers() takes the expected column count from it.
void TestContactModels::headers_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("headers");
    const QStringList content { "内容", "操作" };
    // These eight models share the same two headers, so one loop adds their rows.
    for (const char* name :
        { "CAddChatMemberModel", "CAddnewfriendModel", "CContributeClientModel", "CSetAllicnceManagerModel",
            "CTransferManagerModel", "CChooseFriendModel", "CChooseObjecterModel", "CChooseObjectsModel" })
        QTest::newRow(name) << name << content;
    QTest::newRow("CAllianceapplyModel") << "CAllianceapplyModel"
                                         << QStringList { "联盟类型", "联盟名称", "联系电话", "审核状态" };
    QTest::newRow("CChooseRoomMemberModel") << "CChooseRoomMemberModel" << QStringList { "", "名称" };
    QTest::newRow("CChooseDiffAllianceObjecterModel") << "CChooseDiffAllianceObjecterModel" << QStringList { "内容" };
    QTest::newRow("CMaincategoryBrand") << "CMaincategoryBrand" << QStringList { "全删", "#", "品牌" };
    // The blanks before the last two headers belong to the expected text; the comparison is exact.
    QTest::newRow("CMaincategoryCarSerises")
        << "CMaincategoryCarSerises" << QStringList { "全删", "#", " 厂商", " 车系" };
    QTest::newRow("CDevelopmentalCustomerlModel")
        << "CDevelopmentalCustomerlModel" << QStringList { "名称", "电话", "可见共享好友", "操作" };
    QTest::newRow("CEditCarSeriesModel") << "CEditCarSeriesModel" << QStringList { "信息" };
    QTest::newRow("CNewfriendModel") << "CNewfriendModel" << QStringList { "申请时间", "名称", "电话", "操作", "删除" };
    QTest::newRow("COrganizationStaffModel") << "COrganizationStaffModel" << QStringList { "名称", "电话", "操作" };
    QTest::newRow("CChatRoomMemberModel") << "CChatRoomMemberModel" << QStringList { "", "名称" };
    QTest::newRow("COtherUserCheckModel") << "COtherUserCheckModel" << QStringList { "", "名称", "电话", "操作" };
    QTest::newRow("COtherUserModel") << "COtherUserModel" << QStringList { "名称", "电话", "操作" };
    QTest::newRow("COtherUserMoreCheckModel")
        << "COtherUserMoreCheckModel" << QStringList { "", "名称", "电话", "联盟内主营车系", "操作" };
    QTest::newRow("COtherUserMoreModel") << "COtherUserMoreModel"
                                         << QStringList { "名称", "电话", "联盟内主营车系", "操作" };
    QTest::newRow("CReceiveraddressModel")
        << "CReceiveraddressModel" << QStringList { "收货人", "所在地区", "详细地址", "联系电话", "删除" };
    QTest::newRow("CStaffmanageModel") << "CStaffmanageModel" << QStringList { "员工姓名", "" };
    QTest::newRow("CSystemInfoModel") << "CSystemInfoModel" << QStringList { "时间", "内容", "操作", "删除" };
    QTest::newRow("CTagManagerModel") << "CTagManagerModel" << QStringList { "分组名称", "操作" };
}

// Works on a model without rows, so columns and headers must not depend on data. Section numbers
// run from 0 to size - 1, and the one just past the end has to give an invalid variant. A header
// expected as "" also matches an invalid one, since toString() yields an empty string for both.
void TestContactModels::headers()
{
    QFETCH(QString, name);
    QFETCH(QStringList, headers);
    auto model = make(name);
    QCOMPARE(model->columnCount(), headers.size());
    QStringList shown;
    for (int section = 0; section < model->columnCount(); ++section) {
        shown.append(model->headerData(section, Qt::Horizontal).toString());
        QCOMPARE(model->headerData(section, Qt::Horizontal, Qt::TextAlignmentRole).toInt(), kCentred);
    }
    QCOMPARE(shown, headers);
    QVERIFY(!model->headerData(headers.size(), Qt::Horizontal).isValid());
    QCOMPARE(model->rowCount(), 0);
}

// Each row gives the cells of one table row, the column and role to ask for, and the value
// expected back. With cells(3) the row is c0, c1, c2, so an id of "c2" shows that the model keeps
// its id in cell 2. That place differs between models: cell 4 for CContributeClientModel, cell 5
// for CSetAllicnceManagerModel.
void TestContactModels::servedValues_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("role");
    QTest::addColumn<QVariant>("expected");

    // Taking the expected value as a QVariant lets strings, numbers and lists be passed directly,
    // although the table column has the single type QVariant. The tag comes first and is what a
    // failure report shows.
    const auto add = [](const char* tag, const char* name, const QStringList& row, int column, int role,
                         const QVariant& expected) { QTest::newRow(tag) << name << row << column << role << expected; };
    const QVariant none;
    const QVariant dark("#222222");

    add("add chat member: id", "CAddChatMemberModel", cells(3), 1, U + 1, "c2");
    add("add chat member: avatar", "CAddChatMemberModel", cells(3), 0, U + 2, "c0");
    add("add chat member: name", "CAddChatMemberModel", cells(3), 0, U + 3, "c1");
    add("add chat member: colour", "CAddChatMemberModel", cells(3), 0, U + 5, dark);
    add("add chat member: kind", "CAddChatMemberModel", cells(3), 0, U + 18, 7);
    add("add chat member: no display", "CAddChatMemberModel", cells(3), 0, Qt::DisplayRole, none);

    // Cells 3 and 4 hold numbers because they are read as state and kind. The state is expected as
    // the text "1", the kind as the number -3.
    const QStringList request { "a", "name", "line", "1", "-3", "701" };
    add("new friend: id", "CAddnewfriendModel", request, 0, U + 1, "701");
    // With -3 as the kind the avatar is a picture from the resources and not the "a" of cell 0.
    add("new friend: avatar of an unknown organisation", "CAddnewfriendModel", request, 0, U + 2,
        ":/Resources/organization_smalldefaultavater.png");
    add("new friend: second line", "CAddnewfriendModel", request, 0, U + 4, "line");
    add("new friend: second colour", "CAddnewfriendModel", request, 0, U + 6, "#666666");
    add("new friend: state", "CAddnewfriendModel", request, 0, U + 7, "1");
    add("new friend: kind from cell 4", "CAddnewfriendModel", request, 0, U + 18, -3);

    add("contribute: id", "CContributeClientModel", cells(5), 0, U + 1, "c4");
    add("contribute: state", "CContributeClientModel", cells(5), 0, U + 7, "c3");
    add("contribute: kind", "CContributeClientModel", cells(5), 0, U + 18, 7);

    add("secretary: id", "CSetAllicnceManagerModel", cells(6), 0, U + 1, "c5");
    add("secretary: flag", "CSetAllicnceManagerModel", cells(6), 0, U + 21, "c3");
    add("secretary: presence", "CSetAllicnceManagerModel", cells(6), 0, U + 31, "c4");
    // The four texts and colours from U + 23 to U + 26 are fixed by the model; none of them comes
    // from the c0 to c5 of the row.
    add("secretary: checked text", "CSetAllicnceManagerModel", cells(6), 0, U + 23, "联盟秘书长");
    add("secretary: checked colour", "CSetAllicnceManagerModel", cells(6), 0, U + 24, "#ff0000");
    add("secretary: unchecked text", "CSetAllicnceManagerModel", cells(6), 0, U + 25, "设置联盟秘书长");
    add("secretary: unchecked colour", "CSetAllicnceManagerModel", cells(6), 0, U + 26, dark);

    add("transfer: id", "CTransferManagerModel", cells(3), 1, U + 1, "c2");

    // Columns 0 to 3 show the cells of the same number. The id in cell 4 has no column and is
    // reached through U + 1.
    add("apply: type", "CAllianceapplyModel", cells(5), 0, Qt::DisplayRole, "c0");
    add("apply: review state", "CAllianceapplyModel", cells(5), 3, Qt::DisplayRole, "c3");
    add("apply: centred", "CAllianceapplyModel", cells(5), 2, Qt::TextAlignmentRole, kCentred);
    add("apply: foreground", "CAllianceapplyModel", cells(5), 1, Qt::ForegroundRole, brush("#222222"));
    add("apply: id", "CAllianceapplyModel", cells(5), 0, U + 1, "c4");

    // The two rows differ in cell 0 alone, "0" for a person and "1" for a heading. If one serves a
    // presence and the other does not, the row type must be the reason.
    const QStringList person { "0", "c1", "c2", "c3", "c4" };
    const QStringList heading { "1", "c1", "c2", "c3", "c4" };
    add("choose friend: row type", "CChooseFriendModel", person, 0, U + 13, "0");
    add("choose friend: id", "CChooseFriendModel", person, 0, U + 1, "c3");
    add("choose friend: person presence", "CChooseFriendModel", person, 0, U + 31, "c4");
    add("choose friend: heading has no presence", "CChooseFriendModel", heading, 0, U + 31, none);

    // The state is the constant 2 whatever the cells hold; cell 2 is the presence, served under U
    // + 31.
    add("objecter: state is 2", "CChooseObjecterModel", cells(4), 0, U + 7, 2);
    add("objecter: presence", "CChooseObjecterModel", cells(4), 0, U + 31, "c2");

    // Cell 0 is overwritten because it is the row type; the default "c0" would be neither person
    // nor heading.
    QStringList object = cells(9);
    object[0] = "0";
    add("objects: +14", "CChooseObjectsModel", object, 0, U + 14, "c3");
    add("objects: +15", "CChooseObjectsModel", object, 0, U + 15, "c5");
    add("objects: +17", "CChooseObjectsModel", object, 0, U + 17, "c7");
    add("objects: id", "CChooseObjectsModel", object, 0, U + 1, "c4");
    add("objects: presence", "CChooseObjectsModel", object, 0, U + 31, "c8");
    add("room members: as the objects", "CChooseRoomMemberModel", object, 1, U + 16, "c6");

    // Headings and persons use the same cell for different things: cell 3 is the second line of a
    // heading but the presence of a person. Reading it without looking at cell 0 would show a
    // presence as text, which the last row of this group rules out.
    const QStringList diffHeading { "1", "c1", "c2", "c3" };
    const QStringList diffPerson { "0", "c1", "c2", "c3", "c4" };
    add("diff alliance: heading second line", "CChooseDiffAllianceObjecterModel", diffHeading, 0, U + 4, "c3");
    add("diff alliance: heading has no id", "CChooseDiffAllianceObjecterModel", diffHeading, 0, U + 1, none);
    add("diff alliance: person id", "CChooseDiffAllianceObjecterModel", diffPerson, 0, U + 1, "c4");
    add("diff alliance: person presence", "CChooseDiffAllianceObjecterModel", diffPerson, 0, U + 31, "c3");
    add("diff alliance: person has no second line", "CChooseDiffAllianceObjecterModel", diffPerson, 0, U + 4, none);

    // The number is the position of the row counted from 1, so row 0 shows 1 even though the row
    // has just one cell.
    add("brand: number", "CMaincategoryBrand", { "品牌A" }, 1, Qt::DisplayRole, 1);
    add("brand: name", "CMaincategoryBrand", { "品牌A" }, 2, Qt::DisplayRole, "品牌A");
    add("brand: short row has no id", "CMaincategoryBrand", { "品牌A" }, 2, U + 1, none);
    add("brand: name left", "CMaincategoryBrand", { "品牌A" }, 2, Qt::TextAlignmentRole, kLeft);
    add("brand: delete column blank", "CMaincategoryBrand", { "品牌A" }, 0, Qt::DisplayRole, none);

    // Cell 2 is left empty and no expectation below reads it. The two ids follow in cells 3 and 4,
    // for maker and series.
    const QStringList series { "一汽", "捷达", "", "11", "22" };
    add("series: number centred", "CMaincategoryCarSerises", series, 1, Qt::TextAlignmentRole, kCentred);
    add("series: maker", "CMaincategoryCarSerises", series, 2, Qt::DisplayRole, "一汽");
    add("series: series", "CMaincategoryCarSerises", series, 3, Qt::DisplayRole, "捷达");
    add("series: series left", "CMaincategoryCarSerises", series, 3, Qt::TextAlignmentRole, kLeft);
    add("series: colour", "CMaincategoryCarSerises", series, 3, Qt::ForegroundRole, brush("#222222"));
    add("series: maker id", "CMaincategoryCarSerises", series, 0, U + 19, "11");
    add("series: series id", "CMaincategoryCarSerises", series, 0, U + 20, "22");
    add("series: delete column blank", "CMaincategoryCarSerises", series, 0, Qt::DisplayRole, none);

    add("prospect: phone", "CDevelopmentalCustomerlModel", cells(5), 1, Qt::DisplayRole, "c2");
    add("prospect: phone only", "CDevelopmentalCustomerlModel", cells(5), 2, Qt::DisplayRole, none);
    // For this model U + 8 answers with cell 3 of the row, not with the mark that the base class
    // keeps.
    add("prospect: switch in place of the mark", "CDevelopmentalCustomerlModel", cells(5), 0, U + 8, "c3");

    // U + 8 returns the mode given to the constructor: 1 for the first factory entry, 0 for the
    // one with "add" in its name.
    add("edit series: mode as the mark", "CEditCarSeriesModel", cells(4), 0, U + 8, 1);
    add("edit series add: mode 0", "CEditCarSeriesModel add", cells(4), 0, U + 8, 0);
    add("edit series: note", "CEditCarSeriesModel", cells(4), 0, U + 4, "c2");
    add("edit series: note background", "CEditCarSeriesModel", cells(4), 0, U + 28, "#fcfbe5");
    add("edit series: add text", "CEditCarSeriesModel", cells(4), 0, U + 25, "添加");

    // Cell 5 is read as a number for the kind, so it needs a value that converts; -7 comes back as
    // an int.
    QStringList friendRequest = cells(7);
    friendRequest[5] = "-7";
    add("friend request: time", "CNewfriendModel", friendRequest, 0, Qt::DisplayRole, "c0");
    add("friend request: phone", "CNewfriendModel", friendRequest, 2, Qt::DisplayRole, "c3");
    add("friend request: name column blank", "CNewfriendModel", friendRequest, 1, Qt::DisplayRole, none);
    add("friend request: name colour", "CNewfriendModel", friendRequest, 0, U + 5, "#20a0ff");
    add("friend request: kind from cell 5", "CNewfriendModel", friendRequest, 0, U + 18, -7);
    add("friend request: id", "CNewfriendModel", friendRequest, 0, U + 1, "c6");

    add("staff: phone", "COrganizationStaffModel", cells(5), 1, Qt::DisplayRole, "c2");
    add("staff: presence", "COrganizationStaffModel", cells(5), 0, U + 31, "c3");
    add("room member: presence", "CChatRoomMemberModel", cells(4), 0, U + 31, "c2");
    add("room member: id", "CChatRoomMemberModel", cells(4), 0, U + 1, "c3");
    // Both models keep the phone in cell 2. The check variant has an extra first column with a
    // blank header, which moves the phone from column 1 to column 2.
    add("other user check: phone in column 2", "COtherUserCheckModel", cells(4), 2, Qt::DisplayRole, "c2");
    add("other user: phone in column 1", "COtherUserModel", cells(4), 1, Qt::DisplayRole, "c2");
    add("other user: id", "COtherUserModel", cells(4), 0, U + 1, "c3");
    add("other more check: series", "COtherUserMoreCheckModel", cells(5), 3, Qt::DisplayRole, "c3");
    add("other more check: series tip", "COtherUserMoreCheckModel", cells(5), 3, Qt::ToolTipRole, "c3");
    add("other more: series", "COtherUserMoreModel", cells(5), 2, Qt::DisplayRole, "c3");
    add("other more: no tip on the phone", "COtherUserMoreModel", cells(5), 1, Qt::ToolTipRole, none);

    // Cell 6 is the default flag and is served as a number, hence "1" and not "c6". The region
    // column joins cells 1 to 3 with blanks, so the later columns no longer match their cell
    // numbers: the street is column 2 but cell 4.
    QStringList address = cells(8);
    address[6] = "1";
    add("address: region", "CReceiveraddressModel", address, 1, Qt::DisplayRole, "c1 c2 c3");
    add("address: street", "CReceiveraddressModel", address, 2, Qt::DisplayRole, "c4");
    add("address: default flag", "CReceiveraddressModel", address, 0, U + 9, 1);
    add("address: city", "CReceiveraddressModel", address, 0, U + 11, "c2");
    add("address: id", "CReceiveraddressModel", address, 0, U + 1, "c7");
    // Guards the joining of the region against place markers in the data. Chained arg() calls on
    // "%1 %2 %3" would replace markers that came from an earlier cell: with %1, %2 and x the text
    // would end up as "x x %3".
    add("address: a %1 in a region stays as typed", "CReceiveraddressModel",
        { "a", "%1", "%2", "x", "s", "p", "0", "i" }, 1, Qt::DisplayRole, "%1 %2 x");

    add("staff manage: id", "CStaffmanageModel", cells(3), 0, U + 1, "c2");
    add("staff manage: no boss flag of its own", "CStaffmanageModel", cells(3), 0, U + 21, none);

    // The text is cell 1 followed directly by cell 2, with no separator, and the tool tip repeats
    // it.
    add("system info: text", "CSystemInfoModel", cells(5), 1, Qt::DisplayRole, "c1c2");
    add("system info: tip", "CSystemInfoModel", cells(5), 1, Qt::ToolTipRole, "c1c2");
    add("system info: second colour", "CSystemInfoModel", cells(5), 0, U + 6, "#20a0ff");

    // The display text has a leading blank that the edit text lacks. If the editor started with
    // the blank, it would be stored with the name and each edit would add another one.
    add("tag: shown with a blank", "CTagManagerModel", { "同事", "9" }, 0, Qt::DisplayRole, " 同事");
    add("tag: edited without it", "CTagManagerModel", { "同事", "9" }, 0, Qt::EditRole, "同事");
    add("tag: id", "CTagManagerModel", { "同事", "9" }, 1, U + 1, "9");
}

// Appends one row, reads one value and then asks for the size hint, which has to be the default of
// 50 pixels in height with width 0. That second read fails for a model whose data() answers for
// its own roles and forgets to pass the rest on to the base.
void TestContactModels::servedValues()
{
    QFETCH(QString, name);
    QFETCH(QStringList, row);
    QFETCH(int, column);
    QFETCH(int, role);
    QFETCH(QVariant, expected);

    auto model = make(name);
    model->appendRowData(row);
    const QVariant value = model->data(model->index(0, column), role);
    QCOMPARE(value, expected);
    // The base's values stay available under their roles.
    QCOMPARE(model->data(model->index(0, column), Qt::SizeHintRole).toSize(), QSize(0, 50));
}

// Shares the rows of the other test; the columns and rows are added to the table of whichever test
// is being prepared.
void TestContactModels::shortRows_data()
{
    modelTester_data();
}

// Uses the two shortest rows there can be: one without cells, and one with just "0", which passes
// for a person row and then lacks all that a person row needs. Reads past the end must give an
// invalid variant and writes must be refused.
void TestContactModels::shortRows()
{
    QFETCH(QString, name);
    auto model = make(name);
    model->appendRowData({});
    model->appendRowData({ "0" });
    // Its indexes carry row and column numbers that can also exist in the tested model, such as 0
    // and 0. A model that looked at the numbers alone would take them for its own.
    QStandardItemModel other(3, 5);
    QSignalSpy changed(model.get(), &QAbstractItemModel::dataChanged);
    for (int row = 0; row < 2; ++row) {
        for (int column = 0; column < model->columnCount(); ++column) {
            const QModelIndex index = model->index(row, column);
            for (int role = 0; role <= U + 40; role == 40 ? role = U : ++role)
                model->data(index, role); // nothing read past the row
            // With cell 0 at most in the row, neither an id nor a name may appear under these two
            // roles.
            QVERIFY(!model->data(index, U + 1).isValid());
            QVERIFY(!model->data(index, U + 3).isValid());
            // A write to a missing cell is refused and announces nothing; the
            // address model's region column takes nothing but says yes.
            for (int role : { int(Qt::EditRole), U + 1, U + 4, U + 7, U + 9, U + 10, U + 27 }) {
                // Cleared before each write so that the count below belongs to that write alone.
                changed.clear();
                const bool accepted = model->setData(index, "x", role);
                // True for columns 1 and 4 of the address model under Qt::EditRole: region and
                // delete. setData() returns true there but stores nothing and stays silent.
                const bool regionColumn = name == "CReceiveraddressModel" && role == Qt::EditRole && column != 0
                    && column != 2 && column != 3;
                // In the empty row each write aims at a missing cell, so the result is known
                // exactly. Row 1 has a cell 0 that some models may legitimately change, such as
                // the name in CTagManagerModel, so there it is checked just that signal and result
                // agree.
                if (row == 0)
                    QCOMPARE(accepted, regionColumn);
                QCOMPARE(changed.count(), accepted && !regionColumn ? 1 : 0);
            }
        }
    }
    // Indexes of other models, invalid ones and rows past the end.
    for (const QModelIndex& index : { QModelIndex(), other.index(0, 0), other.index(2, 4), model->index(5, 0) }) {
        // An index from elsewhere must neither serve a value nor accept one, whether it is
        // invalid, foreign or past the last row.
        QVERIFY(!model->data(index, Qt::DisplayRole).isValid());
        QVERIFY(!model->data(index, U + 1).isValid());
        QVERIFY(!model->setData(index, true, U + 8));
        QVERIFY(!model->setData(index, "x", Qt::EditRole));
    }
}

// Each row names the column and role written to, the cell that should take the value, and the role
// and column where it can be read back. For "new friend: state", a write under U + 7 at column 1
// lands in cell 3 and shows under the same role.
void TestContactModels::editRules_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("role");
    QTest::addColumn<int>("cell"); // the cell that takes the value, -1 none
    QTest::addColumn<int>("shownRole"); // where the new value shows
    QTest::addColumn<int>("shownColumn");

    QTest::newRow("new friend: state") << "CAddnewfriendModel" << 1 << U + 7 << 3 << U + 7 << 1;
    QTest::newRow("contribute: state") << "CContributeClientModel" << 0 << U + 7 << 3 << U + 7 << 0;
    // An edit in this model goes to the review state in cell 3 no matter which column receives it,
    // so the new value is looked for in column 3.
    QTest::newRow("apply: review state from column 0")
        << "CAllianceapplyModel" << 0 << int(Qt::EditRole) << 3 << int(Qt::DisplayRole) << 3;
    QTest::newRow("apply: review state from column 2")
        << "CAllianceapplyModel" << 2 << int(Qt::EditRole) << 3 << int(Qt::DisplayRole) << 3;
    QTest::newRow("prospect: switch") << "CDevelopmentalCustomerlModel" << 3 << U + 8 << 3 << U + 8 << 3;
    QTest::newRow("edit series: note") << "CEditCarSeriesModel" << 0 << U + 4 << 2 << U + 4 << 0;
    QTest::newRow("friend request: state") << "CNewfriendModel" << 3 << U + 7 << 4 << U + 7 << 3;
    // Under U + 27 the column number is the cell number: column 3 writes cell 3, and in the next
    // row column 1 writes cell 1, which is the name and shows under U + 3.
    QTest::newRow("other more check: column 3")
        << "COtherUserMoreCheckModel" << 3 << U + 27 << 3 << int(Qt::DisplayRole) << 3;
    QTest::newRow("other more: column 1") << "COtherUserMoreModel" << 1 << U + 27 << 1 << U + 3 << 1;
    QTest::newRow("system info: state") << "CSystemInfoModel" << 2 << U + 7 << 3 << U + 7 << 2;
    // Read back through Qt::EditRole, because Qt::DisplayRole would put a blank in front and give
    // " 1".
    QTest::newRow("tag: name from any column")
        << "CTagManagerModel" << 1 << int(Qt::EditRole) << 0 << int(Qt::EditRole) << 0;
    QTest::newRow("tag: id") << "CTagManagerModel" << 0 << U + 1 << 1 << U + 1 << 0;
    QTest::newRow("address: receiver") << "CReceiveraddressModel" << 0 << int(Qt::EditRole) << 0 << int(Qt::DisplayRole)
                                       << 0;
    // The region column covers cells 1 to 3, so the columns after it are shifted by two: column 2
    // writes cell 4 and column 3 writes cell 5.
    QTest::newRow("address: street") << "CReceiveraddressModel" << 2 << int(Qt::EditRole) << 4 << int(Qt::DisplayRole)
                                     << 2;
    QTest::newRow("address: phone") << "CReceiveraddressModel" << 3 << int(Qt::EditRole) << 5 << int(Qt::DisplayRole)
                                    << 3;
    // A cell of -1 means that the write reports success but alters nothing. Province and district
    // are changed through their own roles, U + 10 and U + 12, instead.
    QTest::newRow("address: region column takes nothing")
        << "CReceiveraddressModel" << 1 << int(Qt::EditRole) << -1 << 0 << 0;
    QTest::newRow("address: delete column takes nothing")
        << "CReceiveraddressModel" << 4 << int(Qt::EditRole) << -1 << 0 << 0;
    QTest::newRow("address: province") << "CReceiveraddressModel" << 1 << U + 10 << 1 << U + 10 << 1;
    QTest::newRow("address: district") << "CReceiveraddressModel" << 1 << U + 12 << 3 << U + 12 << 1;
    QTest::newRow("address: default flag") << "CReceiveraddressModel" << 0 << U + 9 << 6 << U + 9 << 0;
}

// Writes "1" to the second of two equal rows, so a value that lands in the wrong row is noticed by
// comparing the first one before and after. The text "1" serves flags and states as well as names.
void TestContactModels::editRules()
{
    QFETCH(QString, name);
    QFETCH(int, column);
    QFETCH(int, role);
    QFETCH(int, cell);
    QFETCH(int, shownRole);
    QFETCH(int, shownColumn);

    auto model = make(name);
    QAbstractItemModelTester tester(model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    model->appendRowData(cells(9));
    model->appendRowData(cells(9));
    const QVariant otherRowBefore = model->data(model->index(0, shownColumn), shownRole);
    QSignalSpy changed(model.get(), &QAbstractItemModel::dataChanged);
    QVERIFY(model->setData(model->index(1, column), "1", role));
    // For a write that takes nothing, the two rows must still look alike in each column, since
    // they started out with the same cells.
    if (cell < 0) {
        QCOMPARE(changed.count(), 0);
        for (int k = 0; k < model->columnCount(); ++k)
            QCOMPARE(model->data(model->index(1, k)), model->data(model->index(0, k)));
        return;
    }
    QCOMPARE(model->data(model->index(1, shownColumn), shownRole).toString(), QStringLiteral("1"));
    // Announced where it shows; the other row and the row's marks untouched.
    QCOMPARE(changed.count(), 1);
    // The announced range may be wider than one cell, for example a whole row, but it must include
    // the cell where the value shows; otherwise a view would keep painting the old text.
    const QModelIndex from = changed.first().at(0).toModelIndex();
    const QModelIndex to = changed.first().at(1).toModelIndex();
    QVERIFY(from.row() <= 1 && to.row() >= 1);
    QVERIFY(from.column() <= shownColumn && to.column() >= shownColumn);
    QCOMPARE(model->data(model->index(0, shownColumn), shownRole), otherRowBefore);
    QCOMPARE(model->data(model->index(1, 0), U + 22), QVariant(false));
}

// The clicks are carried out in order, and marks is the state of the four rows after the last one.
// For clicks 0, 2, 2 row 0 is checked, the choice moves to row 2, and the third click takes it
// back, leaving no mark.
void TestContactModels::checkRules_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("groups"); // cell 3 of rows 0 to 3
    QTest::addColumn<QList<int>>("clicks");
    QTest::addColumn<QList<bool>>("marks");

    const QStringList noGroups { "a", "b", "c", "d" };
    // These three models allow a single choice in the whole table. Cell 3 differs in each row, so
    // a model that chose per group would keep rows 0 and 2 both checked and fail "the choice
    // moves".
    for (const char* name : { "CTransferManagerModel", "CChooseFriendModel", "CStaffmanageModel" }) {
        const QString tag = QString::fromLatin1(name);
        QTest::newRow(qPrintable(tag + ": one row"))
            << tag << noGroups << QList<int> { 1 } << QList<bool> { false, true, false, false };
        QTest::newRow(qPrintable(tag + ": the choice moves"))
            << tag << noGroups << QList<int> { 0, 2 } << QList<bool> { false, false, true, false };
        QTest::newRow(qPrintable(tag + ": undone"))
            << tag << noGroups << QList<int> { 0, 2, 2 } << QList<bool> { false, false, false, false };
    }
    const QStringList groups { "g1", "g1", "g2", "g2" };
    // Rows 0 and 1 are both in g1, so checking row 1 takes the mark from row 0.
    QTest::newRow("objects: one per group")
        << "CChooseObjectsModel" << groups << QList<int> { 0, 1 } << QList<bool> { false, true, false, false };
    QTest::newRow("objects: groups side by side")
        << "CChooseObjectsModel" << groups << QList<int> { 0, 3 } << QList<bool> { true, false, false, true };
    QTest::newRow("objects: undone") << "CChooseObjectsModel" << groups << QList<int> { 2, 2 }
                                     << QList<bool> { false, false, false, false };
    // Row 0 is chosen in g1 and row 2 in g2; then row 3, also in g2, replaces row 2 while row 0
    // keeps its mark.
    QTest::newRow("objects: a group switch keeps the other group")
        << "CChooseObjectsModel" << groups << QList<int> { 0, 2, 3 } << QList<bool> { true, false, false, true };
    // Rows 0 and 1 share a group and still both stay checked: this model toggles each row by
    // itself.
    QTest::newRow("room members: any number")
        << "CChooseRoomMemberModel" << groups << QList<int> { 0, 1, 3 } << QList<bool> { true, true, false, true };
    QTest::newRow("room members: toggled")
        << "CChooseRoomMemberModel" << groups << QList<int> { 0, 1, 0 } << QList<bool> { false, true, false, false };
}

// The rows get "0" in cell 0 to count as persons and the group in cell 3. Each click passes an
// empty QVariant, so the model has to work out the new mark from its present state and not from
// the value.
void TestContactModels::checkRules()
{
    QFETCH(QString, name);
    QFETCH(QStringList, groups);
    QFETCH(QList<int>, clicks);
    QFETCH(QList<bool>, marks);

    auto model = make(name);
    QAbstractItemModelTester tester(model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    for (const QString& group : groups) {
        QStringList row = cells(9);
        row[0] = "0";
        row[3] = group;
        model->appendRowData(row);
    }
    QSignalSpy changed(model.get(), &QAbstractItemModel::dataChanged);
    for (int row : clicks)
        QVERIFY(model->setData(model->index(row, 0), QVariant(), U + 8));
    QCOMPARE(marksOf(*model), marks);
    // One announcement per click, over the check column of every row.
    QCOMPARE(changed.count(), clicks.size());
    // The click goes to column 0, yet the range runs over column 1 from row 0 to row 3. All rows
    // are included because one click can also clear the mark of another row.
    for (const QList<QVariant>& signal : changed) {
        QCOMPARE(signal.at(0).toModelIndex(), model->index(0, 1));
        QCOMPARE(signal.at(1).toModelIndex(), model->index(3, 1));
    }
    // The row's second mark is never touched by a check.
    for (int row = 0; row < 4; ++row)
        QCOMPARE(model->data(model->index(row, 0), U + 22), QVariant(false));
}

// After a click the chosen row comes first, the row flagged "1" second, and the others follow in
// their old order. With the flag on n1 and a click on n3, n0 n1 n2 n3 becomes n3 n1 n0 n2.
void TestContactModels::secretaryRowsMove_data()
{
    QTest::addColumn<QStringList>("secretaryFlags"); // cell 3 of rows 0 to 3
    QTest::addColumn<int>("clicked");
    QTest::addColumn<QStringList>("order"); // names after the click

    QTest::newRow("below the secretary") << QStringList { "0", "1", "0", "0" } << 3
                                         << QStringList { "n3", "n1", "n0", "n2" };
    QTest::newRow("above the secretary") << QStringList { "0", "0", "1", "0" } << 0
                                         << QStringList { "n0", "n2", "n1", "n3" };
    // Chosen row and secretary are the same here, so it takes the first place alone and the rest
    // close up behind it.
    QTest::newRow("the secretary itself")
        << QStringList { "0", "0", "1", "0" } << 2 << QStringList { "n2", "n0", "n1", "n3" };
    // With no flag set, row 0 is treated as the secretary and takes second place: a click on n2
    // gives n2, n0, n1, n3.
    QTest::newRow("no secretary: row 0 stands in")
        << QStringList { "0", "0", "0", "0" } << 2 << QStringList { "n2", "n0", "n1", "n3" };
}

// Separates what travels with a row from what belongs to a position. Cells and the second mark
// under U + 22 go along with the clicked row, whereas the height set on row 3 stays at row 3
// whichever row ends up there.
void TestContactModels::secretaryRowsMove()
{
    QFETCH(QStringList, secretaryFlags);
    QFETCH(int, clicked);
    QFETCH(QStringList, order);

    CSetAllicnceManagerModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    for (int row = 0; row < 4; ++row)
        model.appendRowData({ "p", QStringLiteral("n%1").arg(row), "l", secretaryFlags.at(row), "1", "id" });
    // Both are set before the click: a height of 70 on the last position, and the second mark on
    // the row about to be moved.
    model.setData(model.index(3, 0), 70, Qt::SizeHintRole);
    model.setData(model.index(clicked, 0), true, U + 22);

    QVERIFY(model.setData(model.index(clicked, 0), QVariant(), U + 8));
    QCOMPARE(column0Cells(model, U + 3), order);
    // The clicked row is checked and carries its own second mark to the top.
    QCOMPARE(marksOf(model), (QList<bool> { true, false, false, false }));
    QCOMPARE(model.data(model.index(0, 0), U + 22), QVariant(true));
    // Heights stay with positions.
    QCOMPARE(model.data(model.index(3, 0), Qt::SizeHintRole).toSize().height(), 70);

    // Checking the checked row again is refused and changes nothing.
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    // Unlike the models in checkRules, where a second click takes the mark away, this one always
    // keeps its choice once made. The row is now at position 0, so that is where the second click
    // goes.
    QVERIFY(!model.setData(model.index(0, 0), QVariant(), U + 8));
    QCOMPARE(changed.count(), 0);
    QCOMPARE(column0Cells(model, U + 3), order);
}

// Checks how the default address gets to the top. With flags 0, 1, 1 the first flagged row, r1,
// goes above r0, while r2 stays where it is although it is flagged too.
void TestContactModels::receiverAddressRows()
{
    CReceiveraddressModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    for (const char* flag : { "0", "1", "1" }) {
        QStringList row = cells(8);
        row[0] = QStringLiteral("r%1").arg(model.rowCount());
        row[6] = QString::fromLatin1(flag);
        model.appendRowData(row);
    }
    // Marks position 0 before the move. Afterwards the mark is still at position 0 and so belongs
    // to r1, no longer to r0.
    model.setData(model.index(0, 0), true, U + 8);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    // Watches for rowsMoved because the reorder must be announced as changed data alone. Views
    // therefore see new contents in fixed positions, and a persistent index keeps its row number
    // and does not follow the address.
    QSignalSpy moved(&model, &QAbstractItemModel::rowsMoved);
    model.moveFlaggedRowToTop();
    QCOMPARE(column0Cells(model, Qt::DisplayRole), (QStringList { "r1", "r0", "r2" }));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(moved.count(), 0);
    // Marks stay with positions.
    QCOMPARE(marksOf(model), (QList<bool> { true, false, false }));

    // Without a default address nothing moves or is announced.
    model.updateRowData(0, { "r1", "a", "b", "c", "s", "p", "0", "i" });
    model.updateRowData(2, { "r2", "a", "b", "c", "s", "p", "0", "i" });
    // Drops what the two updates announced, so that the count below reflects moveFlaggedRowToTop
    // alone.
    changed.clear();
    model.moveFlaggedRowToTop();
    QCOMPARE(column0Cells(model, Qt::DisplayRole), (QStringList { "r1", "r0", "r2" }));
    QCOMPARE(changed.count(), 0);

    // Rows outside the table are not updated.
    model.updateRowData(-1, cells(8));
    // With three rows, -1 and 3 are the first numbers outside on either side; both updates must do
    // nothing and above all not append a row.
    model.updateRowData(3, cells(8));
    QCOMPARE(changed.count(), 0);
    QCOMPARE(model.rowCount(), 3);
}

// These three models do not pass their constructor argument on as QObject parent. Whoever creates
// one has to delete it, here the unique_ptr; the owner object will not.
void TestContactModels::modelsWithoutParent()
{
    QObject owner;
    for (const char* name : { "CChooseFriendModel", "CChatRoomMemberModel", "CChooseRoomMemberModel" }) {
        std::unique_ptr<CFriendDataBaseModel> model(factories().value(QString::fromLatin1(name))(&owner));
        // Qualified because item models have a parent(const QModelIndex&) of their own that can
        // hide the QObject function.
        QVERIFY2(!model->QObject::parent(), name);
    }
    // The counterpart: this model does adopt the parent, so owner deletes it at the end of the
    // test and a raw pointer is enough.
    auto* kept = factories().value("CTransferManagerModel")(&owner);
    QCOMPARE(kept->QObject::parent(), &owner);
}

// Rows are named r0, r1 and so on by source position. In the second case r1 and r3 are checked and
// come first, r0 and r4 are flagged and follow, then r2 and r5. That r3 is flagged as well does
// not lift it above r1.
void TestContactModels::sortProxy_data()
{
    QTest::addColumn<QList<bool>>("marks");
    QTest::addColumn<QStringList>("flags"); // UserRole+21 of each row
    QTest::addColumn<QStringList>("order"); // rows by id after sorting

    QTest::newRow("checked, then flagged, then the rest")
        << QList<bool> { false, true, false } << QStringList { "0", "0", "1" } << QStringList { "r1", "r2", "r0" };
    QTest::newRow("source order within each group")
        << QList<bool> { false, true, false, true, false, false } << QStringList { "1", "0", "0", "1", "1", "0" }
        << QStringList { "r1", "r3", "r0", "r4", "r2", "r5" };
    // "01" counts as 1 and so as flagged, while "x" is no number and counts as not flagged; a
    // comparison with the text "1" would miss r1.
    QTest::newRow("flags read as numbers")
        << QList<bool> { false, false } << QStringList { "x", "01" } << QStringList { "r1", "r0" };
}

// Sorts first over a contact model and then over a plain one. CSetAllicnceManagerModel serves as
// the source because its cell 3 supplies the flag and cell 5 the id.
void TestContactModels::sortProxy()
{
    QFETCH(QList<bool>, marks);
    QFETCH(QStringList, flags);
    QFETCH(QStringList, order);

    // +1 is the id, +21 the flag, +8 the base's mark.
    CSetAllicnceManagerModel source;
    for (int row = 0; row < marks.size(); ++row)
        source.appendRowData({ "p", "n", "l", flags.at(row), "1", QStringLiteral("r%1").arg(row) });
    CSortFilterProxyModel proxy;
    QAbstractItemModelTester tester(&proxy, QAbstractItemModelTester::FailureReportingMode::QtTest);
    proxy.setSourceModel(&source);
    for (int row = 0; row < marks.size(); ++row) {
        // Through the base: the secretary rule would also move rows.
        if (marks.at(row))
            source.CFriendDataBaseModel::setData(source.index(row, 0), true, U + 8);
    }
    proxy.sort(0, Qt::AscendingOrder);
    QCOMPARE(column0Cells(proxy, U + 1), order);

    // Over another kind of model the proxy leaves the order alone.
    QStandardItemModel plain;
    // Row 1 is marked and row 2 flagged under the same roles as before. Ranking them would give
    // r1, r2, r0, so the unchanged order shows that the proxy applies its rule to the contact
    // models and not to the role numbers.
    for (int row = 0; row < 3; ++row) {
        auto* item = new QStandardItem(QStringLiteral("r%1").arg(row));
        item->setData(row == 2 ? 1 : 0, U + 21);
        item->setData(row == 1, U + 8);
        plain.appendRow(item);
    }
    proxy.setSourceModel(&plain);
    proxy.sort(0, Qt::AscendingOrder);
    QCOMPARE(column0Cells(proxy, Qt::DisplayRole), (QStringList { "r0", "r1", "r2" }));
}

// The kind picks the page class: 0 organisation, 1 detail, 2 alliance. yellowPages uses the same
// numbers.
void TestContactModels::yellowPageTester_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("organisation") << 0;
    QTest::newRow("detail") << 1;
    QTest::newRow("alliance") << 2;
}

// A yellow page has a fixed set of rows, with a label in column 0 and its value in column 1. The
// row count is taken before any values are set and must still describe the model after lists of
// one, ten and no entries.
void TestContactModels::yellowPageTester()
{
    QFETCH(int, kind);
    std::unique_ptr<CYellowpageModel> model;
    if (kind == 0)
        model.reset(new COrganizationYellowpageModel);
    else if (kind == 1)
        model.reset(new COrganizationDetailpageModel);
    else
        model.reset(new CAllianceYellowpageModel);
    QAbstractItemModelTester tester(model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    const int rows = model->rowCount();
    QCOMPARE(model->columnCount(), 2);
    // A cell has no rows of its own: a tree view over the page stays flat.
    QCOMPARE(model->rowCount(model->index(0, 0)), 0);
    QCOMPARE(model->columnCount(model->index(0, 0)), 0);
    QSignalSpy changed(model.get(), &QAbstractItemModel::dataChanged);
    model->setValues({ "a" });
    model->setValues({ "a;b", "x;;y;", "c", "d", "e", "f", "g", "h", "i", "j" });
    model->setValues({});
    // One announcement per setValues call, the empty list included, since old values have to
    // disappear from the view too. The range covers the whole value column and leaves out the
    // labels, which do not change.
    QCOMPARE(changed.count(), 3);
    QCOMPARE(changed.last().at(0).toModelIndex(), model->index(0, 1));
    QCOMPARE(changed.last().at(1).toModelIndex(), model->index(rows - 1, 1));
    for (int row = 0; row < rows; ++row) {
        const QModelIndex label = model->index(row, 0);
        // Labels are complete without values: each ends with a colon and a blank and is aligned
        // right and top, so it stays level with the first line of a taller value cell.
        QVERIFY(model->data(label, Qt::DisplayRole).toString().endsWith(QStringLiteral(": ")));
        QCOMPARE(model->data(label, Qt::TextAlignmentRole).toInt(), int(Qt::AlignRight | Qt::AlignTop));
        QCOMPARE(model->data(label, Qt::ForegroundRole), brush("#999999"));
        QCOMPARE(model->data(label, Qt::FontRole).value<QFont>().pixelSize(), 14);
    }
}

// Values are passed as one list whose positions have a fixed meaning per page, and the texts
// differ so that each served value names its entry. Entries holding several items are separated by
// semicolons.
void TestContactModels::yellowPages_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("role");
    QTest::addColumn<QVariant>("expected");

    const QStringList org { "简称", "范围;;轮胎;", "电话", "地址", "详址", "类型", "l1;;l2;", "s1;s2", "详情" };
    const QStringList detail { "简称", "范围", "车系", "品类", "地址", "详址", "类型", "l1;l2", "s1;;", "详情" };
    const QStringList alliance { "秘书长单位", "电话", "详情" };
    const QVariant none;
    const auto add
        = [](const char* tag, int kind, const QStringList& values, int row, int column, int role,
              const QVariant& expected) { QTest::newRow(tag) << kind << values << row << column << role << expected; };

    add("organisation: label", 0, {}, 7, 0, Qt::DisplayRole, "门店照片: ");
    add("organisation: empty before values", 0, {}, 0, 1, Qt::DisplayRole, none);
    // Pins the lower limit: a list with one entry shows nothing, not even that entry, whereas two
    // entries are enough for row 0.
    add("organisation: one entry is not enough", 0, { "简称" }, 0, 1, Qt::DisplayRole, none);
    add("organisation: two entries show", 0, { "简称", "范围" }, 0, 1, Qt::DisplayRole, "简称");
    add("organisation: row past the entries", 0, { "简称", "范围" }, 3, 1, Qt::DisplayRole, none);
    add("organisation: type", 0, org, 5, 1, Qt::DisplayRole, "类型");
    // Entry 6 holds "l1;;l2;", a list of pictures; it must not appear as raw text and is served in
    // parts under U + 105.
    add("organisation: pictures not as text", 0, org, 6, 1, Qt::DisplayRole, none);
    add("organisation: value look", 0, org, 2, 1, Qt::TextAlignmentRole, int(Qt::AlignLeft | Qt::AlignTop));
    add("organisation: value colour", 0, org, 2, 1, Qt::ForegroundRole, brush("#222222"));
    // Splitting drops empty parts, so "范围;;轮胎;" gives two items and not four. These roles answer
    // for the whole page: the rows below ask at different cells and still get the entry that
    // belongs to the role.
    add("organisation: scope split", 0, org, 0, 0, U + 100, QStringList { "范围", "轮胎" });
    add("organisation: details", 0, org, 3, 1, U + 103, "详情");
    add("organisation: shop photos", 0, org, 8, 1, U + 104, QStringList { "s1", "s2" });
    add("organisation: licences without empty parts", 0, org, 1, 0, U + 105, QStringList { "l1", "l2" });
    // Without values the answer is an invalid variant, not an empty list.
    add("organisation: licences before values", 0, {}, 1, 0, U + 105, none);
    add("detail: label", 1, {}, 3, 0, Qt::DisplayRole, "主营品类: ");
    add("detail: row 4 shows", 1, detail, 4, 1, Qt::DisplayRole, "地址");
    // The series in entry 2 is not shown as text on this page; the next row fetches it under U +
    // 101.
    add("detail: row 2 does not", 1, detail, 2, 1, Qt::DisplayRole, none);
    add("detail: series", 1, detail, 0, 1, U + 101, "车系");
    add("detail: details", 1, detail, 0, 1, U + 103, "详情");
    add("detail: shop photos", 1, detail, 0, 1, U + 104, QStringList { "s1" });
    add("detail: type", 1, detail, 0, 1, U + 108, "类型");
    add("alliance: label", 2, {}, 0, 0, Qt::DisplayRole, "秘书长单位: ");
    // The alliance page gives no text or colour for its value cells. Its three entries are reached
    // through roles alone: U + 109 for the unit, U + 110 for the phone and U + 103 for the
    // details.
    add("alliance: no value text", 2, alliance, 0, 1, Qt::DisplayRole, none);
    add("alliance: no value look", 2, alliance, 0, 1, Qt::ForegroundRole, none);
    add("alliance: unit before values", 2, {}, 0, 1, U + 109, none);
    add("alliance: unit", 2, alliance, 0, 1, U + 109, "秘书长单位");
    add("alliance: phone", 2, alliance, 2, 0, U + 110, "电话");
    add("alliance: details", 2, alliance, 1, 1, U + 103, "详情");
}

// Builds the page for the kind, sets the list and reads a single value. Rows with {} go through
// setValues as well, so "before values" there means a list without entries.
void TestContactModels::yellowPages()
{
    QFETCH(int, kind);
    QFETCH(QStringList, values);
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(int, role);
    QFETCH(QVariant, expected);

    std::unique_ptr<CYellowpageModel> model;
    if (kind == 0)
        model.reset(new COrganizationYellowpageModel);
    else if (kind == 1)
        model.reset(new COrganizationDetailpageModel);
    else
        model.reset(new CAllianceYellowpageModel);
    model->setValues(values);
    QCOMPARE(model->data(model->index(row, column), role), expected);
}

QTEST_MAIN(TestContactModels)
#include "tst_contactmodels.moc"
