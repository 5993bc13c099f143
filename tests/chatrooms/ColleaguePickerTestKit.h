#pragma once

// Shared by the tests of the dialogs that pick a colleague or a customer-service
// member: the REST peer and the signed-in user they load for, the staff replies
// and the rows of the dialog's tree.

#include "ApiServiceBase.h"
#include "CHVMessageBox.h"
#include "ChatDialogTestKit.h"
#include "HVConfiger.h"
#include "HVOrganize.h"
#include "HVPlatform.h"
#include "IContextService.h"
#include "SessionData.h"

#include <QTreeWidget>

constexpr auto kEmployees = "/ctx/tks2/sps001";
constexpr auto kStaff = "/ctx/tks2/cs009";
constexpr auto kGroupStaff = "/ctx/tks2/gpcs009";

inline IContextService* ctx()
{
    return HVPlatform::instance()->getContextService();
}

// Message boxes at their usual size, the platform, and REST calls to server
// without retry pauses; false when the server does not start.
inline bool startWithRestPeer(FakeRestServer& server)
{
    CHVMessageBox::m_gWidth = 360;
    CHVMessageBox::m_gHeight = 254;
    HVPlatform::instance()->init(nullptr, nullptr, nullptr);
    if (!server.start())
        return false;
    ApiServiceBase::RetryInterval = 0;
    HVConfiger::instance()->setApiUrl(server.baseUrl() + QStringLiteral("/ctx/tks2/"));
    return true;
}

// Signs in "me_bu" of organisation 501 and returns that organisation, named,
// for the test to complete and store.
inline HVOrganize signInToOrganisation()
{
    UserInfo me;
    me.organID = 501;
    me.buID = QStringLiteral("me_bu");
    SessionData::setUserInfo(me);
    HVOrganize organ;
    organ.setID(QStringLiteral("501"));
    organ.setName(QStringLiteral("华东汽配"));
    return organ;
}

inline QVariantMap staff(int userId, const QString& nick, const QString& staffName)
{
    return { { "userId", userId }, { "organId", 77 }, { "nickName", nick }, { "staffName", staffName } };
}

// Two platform staff (31, 32) and one group staff member (41).
inline void setStaffReplies(FakeRestServer& server)
{
    server.setReply(QString::fromLatin1(kStaff),
        okReply(QVariantMap { { "list", QVariantList { staff(31, "客服甲", "甲"), staff(32, "客服乙", "乙") } } }));
    server.setReply(QString::fromLatin1(kGroupStaff),
        okReply(QVariantMap { { "list", QVariantList { staff(41, "群客服", "小群") } } }));
}

// The row widgets of the dialog's tree, in order.
template <typename Row, typename Dialog> QList<Row*> pickerRows(const Dialog& dialog)
{
    QList<Row*> result;
    QTreeWidget* tree = dialog.colleagueTreeWidget();
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        result << qobject_cast<Row*>(tree->itemWidget(tree->topLevelItem(i), 0));
    return result;
}

template <typename Row, typename Dialog> QStringList pickerRowIds(const Dialog& dialog)
{
    QStringList ids;
    for (Row* row : pickerRows<Row>(dialog))
        ids << row->id();
    return ids;
}
