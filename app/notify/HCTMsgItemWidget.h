/*
 * Extends the notice card with a toggle for long content and a detail button, both created by the
 * constructor and updated for each message set.
 */
#pragma once

#include "NoticeTreeCard.h"

// The card of a brand-service notification.
class HCTMsgItemWidget : public NoticeTreeCard
{
    Q_OBJECT

public:
    explicit HCTMsgItemWidget(const PushMessage& msg, QWidget* parent = nullptr);

    void setPushMessage(const PushMessage& msg) override;

public slots:
    void OnButtonMoreChecked(bool bChecked);
    void OnButtonDetailClicked();

private:
    void initConnections();

    QPushButton* pushButtonMore = nullptr;
    QPushButton* pushButtonDetail = nullptr;
};
