#pragma once

#include "NoticeTreeView.h"

// The system notices (category 300): a newer notice replaces the cards of its distinct key, also while loading.
class SystemMsgView : public NoticeTreeView
{
    Q_OBJECT

public:
    explicit SystemMsgView(QWidget* parent = nullptr);

    void loadMessages() override;

protected:
    NoticeTreeCard* createCard(const PushMessage& msg) override;
    bool replacesSameDistinct() const override { return true; }
};
