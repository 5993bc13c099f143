#pragma once

#include "NoticeTreeCard.h"

// The card of a system notice; a store-management request ("11001") carries
// agree and refuse buttons, whose answer is kept on the stored notice.
class SystemMsgItemWidget : public NoticeTreeCard
{
    Q_OBJECT

public:
    explicit SystemMsgItemWidget(const PushMessage& msg, QWidget* parent = nullptr);

    void setPushMessage(const PushMessage& msg) override;

public slots:
    void OnButtonMoreChecked(bool bChecked);
    void OnButtonDetailClicked();
    void OnPushButtonRefuseClicked();
    void OnPushButtonAgreeClicked();

private:
    void initConnections();
    // 0 not answered, 1 agreed, 2 refused.
    int handledState() const;
    void showAnswerState(int state);
    void answer(int state);

    QPushButton* pushButtonMore = nullptr;
    QPushButton* pushButtonDetail = nullptr;
    QPushButton* pushButtonRefuse = nullptr;
    QPushButton* pushButtonAgree = nullptr;
    bool m_storeRequest = false;
};
