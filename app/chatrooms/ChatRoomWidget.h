#pragma once

#include "HVEventMessage.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

class CLineEditSearch;
class QFrame;
class QGridLayout;
class QIconPushButton;
class QLabel;
class QPushButton;
class QTreeWidget;

// The member panel at the right edge of a chat panel: the room's members
// grouped by organisation, search, chat with a member, invite, remove (room
// admins), complain about an organisation of a business group, leave.
class ChatRoomWidget : public QWidget
{
    Q_OBJECT

public:
    explicit ChatRoomWidget(QWidget* parent = nullptr);

    QString roomId() const { return m_roomId; }
    void setRoomId(const QString& roomId);
    void updateMemberTree(const QString& roomId);
    void loadBusiGroupMembers(int grpId);

    // Organisation ids of a business group's members, as last fetched; empty
    // for a group not fetched yet. GUI thread only.
    static QList<int> busiGroupOrganIds(int grpId);

    // Picks the users to invite (modal); the member chooser when none is given.
    using MemberChooser = std::function<QStringList(QWidget* parent, int unionId)>;
    static void setMemberChooser(MemberChooser chooser);

    QFrame* frame = nullptr;
    QGridLayout* gridLayout = nullptr;
    QGridLayout* gridLayout_2 = nullptr;
    QLabel* labelTitle = nullptr;
    QPushButton* pushButtonClose = nullptr;
    QIconPushButton* pushButtonAdd = nullptr;
    CLineEditSearch* lineEditSearch = nullptr;
    QTreeWidget* treeWidgetChatMemberList = nullptr;
    QPushButton* pushButtonDelAndExit = nullptr;

public slots:
    void onButtonCloseClicked();
    void onButtonAddClicked();
    void onButtonExitClicked();
    void onDelMember(QString buId);
    void onSearchItem(QString key);
    void onUpdateMember(uint type, HVEventMessage msg);
    void onApiGetChatRoomDetailFinished(void* respon);
    void onApiGetBusiGroupMembersFinished(void* respon);

private:
    void buildForm();
    void inviteMembers(const QStringList& ids);
    void onMemberRemoved(const QString& roomId, const QString& buId);
    void onRemovalNotice(const QString& senderId, const QString& removedId);
    void reloadMembers(int delayMs);
    void fetchUnknownUsers(const QStringList& ids);

    QString m_roomId;
    // Users asked for once in this panel's life; never asked again.
    QSet<QString> m_requestedUsers;
    bool m_fetchingUsers = false;
};
