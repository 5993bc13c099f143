#pragma once

#include "NoticeTreeCard.h"

// The card of a business-group notification: detail texts by code, the agree
// button of an invitation and the orange dot of an unread announcement.
class BusiGroupMsgItemWidget : public NoticeTreeCard
{
    Q_OBJECT

public:
    explicit BusiGroupMsgItemWidget(const PushMessage& msg, QWidget* parent = nullptr);

    void setPushMessage(const PushMessage& msg) override;
    // The agree button as done.
    void markAgreed();
    void setUnreadMark(bool on);
    bool hasUnreadMark() const;

public slots:
    void OnButtonMoreChecked(bool bChecked);
    void OnButtonDetailClicked();
    void OnButtonAgreeClicked();

private:
    void initConnections();

    QPushButton* pushButtonExpand = nullptr;
    QPushButton* pushButtonDetail = nullptr;
    QPushButton* pushButtonAgree = nullptr;
    QLabel* m_unreadMark = nullptr;
};
