#pragma once

#include "QuickReply.h"

#include <QWidget>

class QHBoxLayout;
class QLabel;
class QPushButton;

// One quick reply in a row: its code, its content and a button. The dialog
// lists these; the chat panel uses one as its suggestion row.
class QuickReplyItemWidget : public QWidget
{
    Q_OBJECT

public:
    explicit QuickReplyItemWidget(QWidget* parent = nullptr);
    QuickReplyItemWidget(const QuickReply& reply, QWidget* parent);

    void setQuickReply(const QuickReply& reply);
    // Shows the two texts without a stored reply.
    void setQuickReply(const QString& shortcut, const QString& content);
    void setButtonText(const QString& text);

    const QuickReply& quickReply() const { return m_reply; }
    QLabel* shortcutLabel() const { return labelShortcut; }
    QLabel* contentLabel() const { return labelContent; }
    QPushButton* sendButton() const { return pushButtonSend; }

signals:
    void sgSendQuickReply(int id);

public slots:
    void OnButtonSendClicked();

private:
    void setupUi();

    QuickReply m_reply;
    QHBoxLayout* horizontalLayout = nullptr;
    QLabel* labelShortcut = nullptr;
    QLabel* labelContent = nullptr;
    QPushButton* pushButtonSend = nullptr;
};
