#pragma once

#include <QtGlobal>

class CHVRichEdit;
class CStyleSheetTabWidget;
class ChatRoomWidget;
class CTKSGraphicsView;
class MsgTransferWidget;
class QuickReplyItemWidget;
class QCheckBox;
class QFrame;
class QGridLayout;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace Ui {

// The chat panel's form "msgchatview", built in code.
class msgchatview
{
public:
    void setupUi(QWidget* form);

    QGridLayout* gridLayoutChatview = nullptr;
    QFrame* frameChat = nullptr;
    QVBoxLayout* verticalLayout_2 = nullptr;

    QGroupBox* groupBoxTitle = nullptr;
    QVBoxLayout* verticalLayout_7 = nullptr;
    QHBoxLayout* horizontalLayout_5 = nullptr;
    QVBoxLayout* verticalLayout_3 = nullptr;
    QLabel* labelOrgan1 = nullptr;
    QLabel* labelNick1 = nullptr;
    QVBoxLayout* verticalLayout_5 = nullptr;
    QLabel* labelOrgan2 = nullptr;
    QLabel* labelNick2 = nullptr;
    QLabel* labelTitle = nullptr;
    QVBoxLayout* verticalLayout_6 = nullptr;
    QHBoxLayout* horizontalLayout_3 = nullptr;
    QLabel* labelGroup = nullptr;
    QPushButton* pushButtonEditTitle = nullptr;
    QWidget* widgetSpace = nullptr;
    QGroupBox* groupBoxTitleMenu = nullptr;
    QHBoxLayout* horizontalLayoutTitleMenu = nullptr;

    QGroupBox* groupBoxChat = nullptr;
    QGridLayout* gridLayoutChatDetail = nullptr;
    QGroupBox* groupBoxChatView = nullptr;
    QVBoxLayout* verticalLayout = nullptr;
    CTKSGraphicsView* graphicsViewChat = nullptr;
    QGroupBox* groupBoxSendmsg = nullptr;
    QVBoxLayout* verticalLayout_4 = nullptr;
    QGroupBox* groupBoxSendMenu = nullptr;
    QHBoxLayout* horizontalLayoutSendMenu = nullptr;
    QCheckBox* pushButtonEmotion = nullptr;
    QFrame* frameCap = nullptr;
    QHBoxLayout* horizontalLayoutCap = nullptr;
    QCheckBox* pushButtonCap = nullptr;
    QCheckBox* pushButtonCapOption = nullptr;
    QCheckBox* pushButtonPic = nullptr;
    QCheckBox* pushButtonFile = nullptr;
    QCheckBox* pushButtonPhone = nullptr;
    QCheckBox* pushButtonQuickReply = nullptr;
    QCheckBox* pushButtonApplyStick = nullptr;
    QCheckBox* pushButtonMsgRecord = nullptr;
    CHVRichEdit* textEditSendMsg = nullptr;
    QHBoxLayout* horizontalLayout_2 = nullptr;
    QWidget* widgetQuickReply = nullptr;
    QHBoxLayout* horizontalLayoutQuickReply = nullptr;
    QuickReplyItemWidget* widgetQuickReplyContent = nullptr;
    QPushButton* pushButtonSendMsg = nullptr;
    MsgTransferWidget* widgetTransferMsg = nullptr;

    QGroupBox* groupBoxMoreDetail = nullptr;
    QVBoxLayout* verticalLayoutMoreDetail = nullptr;
    CStyleSheetTabWidget* tabWidgetMoreDetail = nullptr;
    ChatRoomWidget* widgetChatRoom = nullptr;
};

} // namespace Ui
