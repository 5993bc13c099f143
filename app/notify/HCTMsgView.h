/*
 * Narrows the general notice tree to brand-service notices by overriding its card factory.
 */
#pragma once

#include "NoticeTreeView.h"

// The brand-service notifications (category 600).
class HCTMsgView : public NoticeTreeView
{
    Q_OBJECT

public:
    explicit HCTMsgView(QWidget* parent = nullptr);

protected:
    NoticeTreeCard* createCard(const PushMessage& msg) override;
};
