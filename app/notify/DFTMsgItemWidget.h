#pragma once

#include "NoticeTreeCard.h"

// The card of a payment-service notification: no icon, never taller than
// one line.
class DFTMsgItemWidget : public NoticeTreeCard
{
    Q_OBJECT

public:
    explicit DFTMsgItemWidget(const PushMessage& msg, QWidget* parent = nullptr);

    void setPushMessage(const PushMessage& msg) override;

public slots:
    void OnButtonDetailClicked();

private:
    void initConnections();

    QPushButton* pushButtonDetail = nullptr;
};
