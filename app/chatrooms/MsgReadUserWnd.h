#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

class HVShadow;
class HVUser;
class QLabel;
class QTreeWidget;

// Who has read one of my room messages and who has not: two member lists
// grouped by organisation, in a frameless popup.
class MsgReadUserWnd : public QWidget
{
    Q_OBJECT

public:
    explicit MsgReadUserWnd(QWidget* parent = nullptr);
    MsgReadUserWnd(const QString& sessionId, QWidget* parent);
    ~MsgReadUserWnd() override;

    void showReadState(const QString& messageId);

    // Fetches a member the context store does not know (blocks; runs on a
    // pool thread); the roster's by default.
    void setUserFetcher(std::function<HVUser*(const QString& buId)> fetcher);

    QLabel* unreadLabel() const { return labelUnread; }
    QLabel* readLabel() const { return labelRead; }
    QTreeWidget* unreadTree() const { return treeWidgetUnreadMemberList; }
    QTreeWidget* readTree() const { return treeWidgetReadMemberList; }

protected:
    bool event(QEvent* e) override;

private:
    void setupUi();
    void fill(QTreeWidget* tree, QLabel* label, const QStringList& ids, const QString& suffix);
    void fetchUnknown(const QStringList& ids);

    QLabel* labelUnread = nullptr;
    QLabel* labelRead = nullptr;
    QTreeWidget* treeWidgetUnreadMemberList = nullptr;
    QTreeWidget* treeWidgetReadMemberList = nullptr;
    std::unique_ptr<HVShadow> m_shadow;
    QString m_sessionId;
    QString m_messageId;
    std::function<HVUser*(const QString&)> m_fetchUser;
};
