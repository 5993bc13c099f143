#pragma once

#include "NoticeTreeView.h"

// The business-group notifications (category 200): arrival marks a notice read, except an announcement, which stays unread (an orange dot) until its detail is opened; a newer notice replaces the cards of its distinct key.
class BusiGroupMsgView : public NoticeTreeView
{
    Q_OBJECT

public:
    explicit BusiGroupMsgView(QWidget* parent = nullptr);

protected:
    NoticeTreeCard* createCard(const PushMessage& msg) override;
    void onArrival(const PushMessage& msg) override;
    bool replacesSameDistinct() const override { return true; }
    void cardAdded(NoticeTreeCard* card, const PushMessage& msg) override;
};
