/*
 * Narrows the general notice tree to payment notices by overriding its card factory.
 */
#pragma once

#include "NoticeTreeView.h"

// The payment-service notifications (category 500).
class DFTMsgView : public NoticeTreeView
{
    Q_OBJECT

public:
    explicit DFTMsgView(QWidget* parent = nullptr);

protected:
    NoticeTreeCard* createCard(const PushMessage& msg) override;
};
