#pragma once

#include "PushMessage.h"

#include <QWidget>

class QFrame;
class QGridLayout;
class QGroupBox;
class QHBoxLayout;
class QIconPushButton;
class QLabel;
class QPushButton;
class QVBoxLayout;

// The card of a trade reminder: its buttons follow the handler's card rules.
class DealMsgItemWidget : public QWidget
{
    Q_OBJECT

public:
    // The second argument is accepted and ignored: the card has no parent.
    explicit DealMsgItemWidget(const PushMessage& msg, QWidget* ignored = nullptr);

    void setPushMessage(const PushMessage& msg);
    // Time, title, content, tag; fewer texts leave the card as it is.
    void setDisplayTexts(const QStringList& texts);
    PushMessage pushMessage() const { return m_push; }

signals:
    void sgClose(QWidget* card);

public slots:
    void onPushButtonBuyerClicked();
    void onPushButtonSellerClicked();
    void onPushButtonDetailClicked();
    void onPushButtonMsgRecordClicked();
    void onPushButtonJoinClicked();
    void onPushButtonComplainClicked();
    void onPushButtonCloseClicked();

private:
    void initConnections();
    void askToJoin(const QString& roomId);

    PushMessage m_push;
    bool applied = false;

    QGridLayout* gridLayout = nullptr;
    QLabel* labelTime = nullptr;
    QGroupBox* groupBox = nullptr;
    QVBoxLayout* verticalLayout = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QLabel* labelTitle = nullptr;
    QLabel* labelTag = nullptr;
    QPushButton* pushButtonClose = nullptr;
    QLabel* labelContent = nullptr;
    QFrame* line = nullptr;
    QHBoxLayout* horizontalLayout_2 = nullptr;
    QPushButton* pushButtonDetail = nullptr;
    QIconPushButton* pushButtonBuyer = nullptr;
    QIconPushButton* pushButtonSeller = nullptr;
    QPushButton* pushButtonMsgRecord = nullptr;
    QPushButton* pushButtonJoin = nullptr;
    QPushButton* pushButtonComplain = nullptr;
};
