/*
 * Builds the widget tree of the chat form in code and stores its parts in the members of
 * Ui::msgchatview. The form holds a title bar above a three-column area: chat view with input,
 * detail tabs, and room members. Two helpers make the title labels and the icon buttons alike.
 * Only structure, looks and tab order are set here; no signal is connected and nothing is hidden,
 * so the parts that exclude each other have to be switched by the user of the form.
 */
#include "MsgChatViewForm.h"

#include "CHVRichEdit.h"
#include "CStyleSheetTabWidget.h"
#include "CTKSGraphicsView.h"
#include "ChatRoomWidget.h"
#include "MsgTransferWidget.h"
#include "QuickReplyItemWidget.h"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace {

// The leading dot in these selectors matches QLabel itself and not classes derived from it.
constexpr auto kOrganStyle = ".QLabel{text-align:left;border:0px;font-size:14px;color:#222222;}";
constexpr auto kNickStyle = ".QLabel{text-align:left;border:0px;font-size:14px;color:#222222;font-weight:bold;}";
// Gives the view a thin scroll bar: zero-height line buttons remove the arrows, and the handle
// stays at least 20 px high so that it can still be grabbed in a long chat.
constexpr auto kScrollStyle = "QScrollBar:vertical{width:7px;background:transparent;margin:0px;border:0px;}"
                              "QScrollBar::handle:vertical{background:#c9ced6;border-radius:3px;min-height:20px;}"
                              "QScrollBar::add-line:vertical,QScrollBar::sub-line:vertical{height:0px;}"
                              "QScrollBar::add-page:vertical,QScrollBar::sub-page:vertical{background:transparent;}"
                              "CTKSGraphicsView{border:0px;background-color:#f9fafc;}";

// The style sheet's font-size wins over the font set below, so pixelSize should equal the size in
// the style: 14 for the organisation and nick labels, 16 for labelTitle.
QLabel* makeLabel(QWidget* parent, const char* name, const char* style, bool bold, int pixelSize = 14)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    // Titles carry names of users, organisations and rooms.
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(QLatin1String(style));
    // font() returns a copy, which is why it has to be set back. The weight 75 is bold on the
    // scale of Qt 5.
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    if (bold)
        font.setWeight(75);
    label->setFont(font);
    return label;
}

// An icon button made from a check box without text, whose indicator is the picture. The icon name
// picks two resources: "face" gives face_nor.png and face_hover.png under chatSendMenu. There is
// no rule for the checked state, so a click toggles the box without changing its picture; code
// that reacts to clicks should not take the check state for a meaning.
QCheckBox* makeToolButton(QWidget* parent, const char* name, const QString& icon, const QString& tip)
{
    auto* button = new QCheckBox(parent);
    button->setObjectName(QLatin1String(name));
    button->setCursor(Qt::PointingHandCursor);
    button->setToolTip(tip);
    // Tab can still reach the button, but a click does not take the keyboard focus away from the
    // message input.
    button->setFocusPolicy(Qt::TabFocus);
    const QString base = QStringLiteral(":/Resources/msgpage/chatSendMenu/") + icon;
    button->setStyleSheet(QStringLiteral("QCheckBox{border:0px;background:transparent;spacing:0px;}"
                                         "QCheckBox::indicator{width:24px;height:24px;border-image:url(%1_nor.png);}"
                                         "QCheckBox::indicator:hover{border-image:url(%1_hover.png);}")
                              .arg(base));
    // The same 24 px as the indicator, so the picture fills the whole button.
    button->setFixedSize(24, 24);
    return button;
}

} // namespace

namespace Ui {

// Call once for a form that has no layout yet, since a widget takes only one. Each widget gets a
// parent at creation and each nested layout gets one when it is added, so the form owns the whole
// tree and the member pointers are valid only as long as it lives.
void msgchatview::setupUi(QWidget* form)
{
    form->setObjectName(QStringLiteral("msgchatview"));
    form->resize(735, 677);
    form->setWindowTitle(QStringLiteral("Form"));

    gridLayoutChatview = new QGridLayout(form);
    gridLayoutChatview->setObjectName(QStringLiteral("gridLayoutChatview"));
    gridLayoutChatview->setSpacing(0);
    gridLayoutChatview->setContentsMargins(0, 0, 0, 0);

    frameChat = new QFrame(form);
    frameChat->setObjectName(QStringLiteral("frameChat"));
    // A sheet also reaches the widgets below, and the dot limits this rule to plain QFrame
    // objects. Labels, which derive from QFrame, keep their own look.
    frameChat->setStyleSheet(QStringLiteral(".QFrame{background-color:#f9fafc;border:0px;}"));
    gridLayoutChatview->addWidget(frameChat, 0, 0);
    verticalLayout_2 = new QVBoxLayout(frameChat);
    verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));
    verticalLayout_2->setSpacing(0);
    verticalLayout_2->setContentsMargins(0, 0, 0, 0);

    // Title.
    groupBoxTitle = new QGroupBox(frameChat);
    groupBoxTitle->setObjectName(QStringLiteral("groupBoxTitle"));
    groupBoxTitle->setFixedHeight(55);
    // This rule also matches plain group boxes inside the title. groupBoxTitleMenu therefore
    // clears its border in its own sheet, or it would get a second bottom line.
    groupBoxTitle->setStyleSheet(
        QStringLiteral(".QGroupBox{background-color:#f9fafc;border-bottom:1px solid #d3dce6;border-top:0px;"
                       "border-left:0px;border-right:0px solid #d3dce6;}"));
    verticalLayout_7 = new QVBoxLayout(groupBoxTitle);
    verticalLayout_7->setObjectName(QStringLiteral("verticalLayout_7"));
    verticalLayout_7->setSpacing(0);
    verticalLayout_7->setContentsMargins(10, 0, 5, 6);
    // The spacer can shrink to nothing and takes the spare height, which pushes the title row to
    // the bottom. Of the 55 px, 6 are bottom margin, leaving at most 49 for the row, of which
    // groupBoxTitleMenu asks for 40.
    verticalLayout_7->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    horizontalLayout_5 = new QHBoxLayout();
    horizontalLayout_5->setObjectName(QStringLiteral("horizontalLayout_5"));
    horizontalLayout_5->setSpacing(10);
    verticalLayout_7->addLayout(horizontalLayout_5);

    // First of two matching columns, each with an organisation label above a nick label. They
    // share the row with labelTitle and the group part; all of them start without text except the
    // group tag and the edit link.
    verticalLayout_3 = new QVBoxLayout();
    verticalLayout_3->setObjectName(QStringLiteral("verticalLayout_3"));
    labelOrgan1 = makeLabel(groupBoxTitle, "labelOrgan1", kOrganStyle, false);
    labelNick1 = makeLabel(groupBoxTitle, "labelNick1", kNickStyle, true);
    verticalLayout_3->addWidget(labelOrgan1);
    verticalLayout_3->addWidget(labelNick1);
    horizontalLayout_5->addLayout(verticalLayout_3);

    verticalLayout_5 = new QVBoxLayout();
    verticalLayout_5->setObjectName(QStringLiteral("verticalLayout_5"));
    labelOrgan2 = makeLabel(groupBoxTitle, "labelOrgan2", kOrganStyle, false);
    labelNick2 = makeLabel(groupBoxTitle, "labelNick2", kNickStyle, true);
    verticalLayout_5->addWidget(labelOrgan2);
    verticalLayout_5->addWidget(labelNick2);
    horizontalLayout_5->addLayout(verticalLayout_5);

    labelTitle = makeLabel(groupBoxTitle, "labelTitle",
        ".QLabel{text-align:left;border:0px;font-size:16px;color:#222222;font-weight:bold;}", true, 16);
    horizontalLayout_5->addWidget(labelTitle);

    verticalLayout_6 = new QVBoxLayout();
    verticalLayout_6->setObjectName(QStringLiteral("verticalLayout_6"));
    horizontalLayout_3 = new QHBoxLayout();
    horizontalLayout_3->setObjectName(QStringLiteral("horizontalLayout_3"));
    labelGroup = new QLabel(QStringLiteral("群组"), groupBoxTitle);
    labelGroup->setTextFormat(Qt::PlainText);
    labelGroup->setObjectName(QStringLiteral("labelGroup"));
    labelGroup->setMaximumHeight(20);
    labelGroup->setStyleSheet(QStringLiteral("QLabel{color:#20a0ff;border:1px solid #CBE5FF;border-radius:3px;"
                                             "background-color:#EBF5FF;font:12px;}"));
    horizontalLayout_3->addWidget(labelGroup);
    pushButtonEditTitle = new QPushButton(QStringLiteral("编辑主题"), groupBoxTitle);
    pushButtonEditTitle->setObjectName(QStringLiteral("pushButtonEditTitle"));
    pushButtonEditTitle->setCursor(Qt::PointingHandCursor);
    pushButtonEditTitle->setStyleSheet(
        QStringLiteral("QPushButton{border:0px;background:transparent;color:#20a0ff;font:12px;}"
                       "QPushButton:hover{text-decoration:underline;}"));
    horizontalLayout_3->addWidget(pushButtonEditTitle);
    // Takes the spare width, so the group tag and the edit link stay at the left.
    horizontalLayout_3->addItem(new QSpacerItem(308, 17, QSizePolicy::Expanding, QSizePolicy::Minimum));
    verticalLayout_6->addLayout(horizontalLayout_3);
    widgetSpace = new QWidget(groupBoxTitle);
    widgetSpace->setObjectName(QStringLiteral("widgetSpace"));
    verticalLayout_6->addWidget(widgetSpace);
    horizontalLayout_5->addLayout(verticalLayout_6);

    groupBoxTitleMenu = new QGroupBox(groupBoxTitle);
    groupBoxTitleMenu->setObjectName(QStringLiteral("groupBoxTitleMenu"));
    groupBoxTitleMenu->setMinimumHeight(40);
    groupBoxTitleMenu->setStyleSheet(QStringLiteral(".QGroupBox{background:transparent;border:0px;}"));
    // The menu box stays empty here; its layout is kept in a member so that buttons can be added
    // to it later.
    horizontalLayoutTitleMenu = new QHBoxLayout(groupBoxTitleMenu);
    horizontalLayoutTitleMenu->setObjectName(QStringLiteral("horizontalLayoutTitleMenu"));
    horizontalLayoutTitleMenu->setContentsMargins(0, 0, 0, 0);
    horizontalLayout_5->addWidget(groupBoxTitleMenu);
    verticalLayout_2->addWidget(groupBoxTitle);

    // Chat area: view and input, detail tabs, room members.
    groupBoxChat = new QGroupBox(frameChat);
    groupBoxChat->setObjectName(QStringLiteral("groupBoxChat"));
    groupBoxChat->setStyleSheet(QStringLiteral(".QGroupBox{border:0px;}"));
    // One row with the view in column 0, the tabs in column 1 and the room members in column 2.
    // With no spacing, hiding the widget of a column gives its whole width to the others.
    gridLayoutChatDetail = new QGridLayout(groupBoxChat);
    gridLayoutChatDetail->setObjectName(QStringLiteral("gridLayoutChatDetail"));
    gridLayoutChatDetail->setSpacing(0);
    gridLayoutChatDetail->setContentsMargins(0, 0, 0, 0);
    verticalLayout_2->addWidget(groupBoxChat);

    groupBoxChatView = new QGroupBox(groupBoxChat);
    groupBoxChatView->setObjectName(QStringLiteral("groupBoxChatView"));
    groupBoxChatView->setStyleSheet(QStringLiteral(".QGroupBox{border:0px;}"));
    verticalLayout = new QVBoxLayout(groupBoxChatView);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(0);
    verticalLayout->setContentsMargins(0, 0, 0, 0);
    graphicsViewChat = new CTKSGraphicsView(groupBoxChatView);
    graphicsViewChat->setObjectName(QStringLiteral("graphicsViewChat"));
    graphicsViewChat->setMinimumSize(0, 0);
    graphicsViewChat->setStyleSheet(QLatin1String(kScrollStyle));
    verticalLayout->addWidget(graphicsViewChat);

    groupBoxSendmsg = new QGroupBox(groupBoxChatView);
    groupBoxSendmsg->setObjectName(QStringLiteral("groupBoxSendmsg"));
    // The same height as widgetTransferMsg below. When one takes the place of the other, the chat
    // view above keeps its size; change both numbers together.
    groupBoxSendmsg->setFixedHeight(148);
    // Without a selector these declarations apply to this box and to every widget inside it. That
    // is why the children below set their own border and background: one added without a sheet
    // would show the grey top line too.
    groupBoxSendmsg->setStyleSheet(QStringLiteral("background-color:#f9fafc;border-top:1px solid #d3dce6;"
                                                  "border-bottom:0px;border-left:0px;border-right:0px;"));
    verticalLayout_4 = new QVBoxLayout(groupBoxSendmsg);
    verticalLayout_4->setObjectName(QStringLiteral("verticalLayout_4"));
    verticalLayout_4->setSpacing(0);
    verticalLayout_4->setContentsMargins(10, 0, 10, 8);

    groupBoxSendMenu = new QGroupBox(groupBoxSendmsg);
    groupBoxSendMenu->setObjectName(QStringLiteral("groupBoxSendMenu"));
    // With margins of 3 px above and below, 30 px leaves 24, exactly the height of a tool button.
    groupBoxSendMenu->setFixedHeight(30);
    groupBoxSendMenu->setStyleSheet(QStringLiteral(".QGroupBox{border:0px;background:transparent;}"));
    horizontalLayoutSendMenu = new QHBoxLayout(groupBoxSendMenu);
    horizontalLayoutSendMenu->setObjectName(QStringLiteral("horizontalLayoutSendMenu"));
    horizontalLayoutSendMenu->setContentsMargins(0, 3, 0, 3);
    horizontalLayoutSendMenu->setSpacing(12);
    pushButtonEmotion
        = makeToolButton(groupBoxSendMenu, "pushButtonEmotion", QStringLiteral("face"), QStringLiteral("表情"));
    horizontalLayoutSendMenu->addWidget(pushButtonEmotion);
    // Keeps the capture button and its narrow option button together: spacing is 0 inside this
    // frame, while the menu puts 12 px between its entries.
    frameCap = new QFrame(groupBoxSendMenu);
    frameCap->setObjectName(QStringLiteral("frameCap"));
    // This is a plain QFrame, so the background rule of frameChat would match it as well; its own
    // sheet makes it transparent again.
    frameCap->setStyleSheet(QStringLiteral(".QFrame{border:0px;background:transparent;}"));
    horizontalLayoutCap = new QHBoxLayout(frameCap);
    horizontalLayoutCap->setContentsMargins(0, 0, 0, 0);
    horizontalLayoutCap->setSpacing(0);
    // The tool tip only names the key; no shortcut is registered here.
    pushButtonCap = makeToolButton(frameCap, "pushButtonCap", QStringLiteral("cap"), QStringLiteral("截图(ALT+A)"));
    horizontalLayoutCap->addWidget(pushButtonCap);
    // Not made by makeToolButton() because its indicator is 6 px wide instead of 24.
    pushButtonCapOption = new QCheckBox(frameCap);
    pushButtonCapOption->setObjectName(QStringLiteral("pushButtonCapOption"));
    pushButtonCapOption->setCursor(Qt::PointingHandCursor);
    pushButtonCapOption->setToolTip(QStringLiteral("截图"));
    pushButtonCapOption->setFixedWidth(6);
    pushButtonCapOption->setStyleSheet(
        QStringLiteral("QCheckBox{border:0px;background:transparent;spacing:0px;}"
                       "QCheckBox::indicator{width:6px;height:6px;"
                       "border-image:url(:/Resources/msgpage/chatSendMenu/screenshotset_nor.png);}"
                       "QCheckBox::indicator:hover{"
                       "border-image:url(:/Resources/msgpage/chatSendMenu/screenshotset_hover.png);}"));
    horizontalLayoutCap->addWidget(pushButtonCapOption);
    horizontalLayoutSendMenu->addWidget(frameCap);
    pushButtonPic = makeToolButton(groupBoxSendMenu, "pushButtonPic", QStringLiteral("pic"), QStringLiteral("图片"));
    horizontalLayoutSendMenu->addWidget(pushButtonPic);
    pushButtonFile = makeToolButton(groupBoxSendMenu, "pushButtonFile", QStringLiteral("file"), QStringLiteral("文件"));
    horizontalLayoutSendMenu->addWidget(pushButtonFile);
    pushButtonPhone
        = makeToolButton(groupBoxSendMenu, "pushButtonPhone", QStringLiteral("phone"), QStringLiteral("电话"));
    horizontalLayoutSendMenu->addWidget(pushButtonPhone);
    pushButtonQuickReply = makeToolButton(
        groupBoxSendMenu, "pushButtonQuickReply", QStringLiteral("quickReply"), QStringLiteral("快捷回复"));
    horizontalLayoutSendMenu->addWidget(pushButtonQuickReply);
    pushButtonApplyStick = makeToolButton(
        groupBoxSendMenu, "pushButtonApplyStick", QStringLiteral("applystick"), QStringLiteral("请求对方置顶聊天"));
    horizontalLayoutSendMenu->addWidget(pushButtonApplyStick);
    // Takes the spare width and so sends the message record button to the right edge, apart from
    // the others.
    horizontalLayoutSendMenu->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    pushButtonMsgRecord = makeToolButton(
        groupBoxSendMenu, "pushButtonMsgRecord", QStringLiteral("msgRecord"), QStringLiteral("消息记录"));
    horizontalLayoutSendMenu->addWidget(pushButtonMsgRecord);
    verticalLayout_4->addWidget(groupBoxSendMenu);

    // Gets the height that the menu and the bottom row leave. Of 148 px, 8 go to the margin, 30 to
    // the menu and 30 to a bottom row as high as the send button, so about 80 remain.
    textEditSendMsg = new CHVRichEdit(groupBoxSendmsg);
    textEditSendMsg->setObjectName(QStringLiteral("textEditSendMsg"));
    textEditSendMsg->setStyleSheet(QStringLiteral("QTextEdit{border:0px;font-size:14px;background:transparent;}"
                                                  "QTextEdit:focus{background-color:#ffffff;}"));
    verticalLayout_4->addWidget(textEditSendMsg);

    horizontalLayout_2 = new QHBoxLayout();
    horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));
    widgetQuickReply = new QWidget(groupBoxSendmsg);
    widgetQuickReply->setObjectName(QStringLiteral("widgetQuickReply"));
    widgetQuickReply->setMinimumWidth(100);
    // Has Qt paint the style sheet's background for a bare QWidget, so the tinted rounded box
    // shows behind its content.
    widgetQuickReply->setAttribute(Qt::WA_StyledBackground);
    // Again without a selector, so the content widget inside takes the same colours unless it sets
    // its own.
    widgetQuickReply->setStyleSheet(QStringLiteral("border:0px; border-radius:3px; background-color:#E1EDF7;"));
    horizontalLayoutQuickReply = new QHBoxLayout(widgetQuickReply);
    horizontalLayoutQuickReply->setContentsMargins(0, 0, 0, 0);
    widgetQuickReplyContent = new QuickReplyItemWidget(widgetQuickReply);
    widgetQuickReplyContent->setObjectName(QStringLiteral("widgetQuickReplyContent"));
    horizontalLayoutQuickReply->addWidget(widgetQuickReplyContent);
    horizontalLayout_2->addWidget(widgetQuickReply);
    // Keeps the send button at the right edge even while the quick reply box is hidden.
    horizontalLayout_2->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    pushButtonSendMsg = new QPushButton(QStringLiteral("发送"), groupBoxSendmsg);
    pushButtonSendMsg->setObjectName(QStringLiteral("pushButtonSendMsg"));
    pushButtonSendMsg->setFixedSize(80, 30);
    pushButtonSendMsg->setCursor(Qt::PointingHandCursor);
    pushButtonSendMsg->setStyleSheet(
        QStringLiteral("QPushButton{font:14px;color:#2087d3;background-color:#ffffff;border:1px solid #2087d3;"
                       "border-radius:2px;}"
                       "QPushButton:hover{color:#ffffff;background-color:#4ab0fb;border-color:#4ab0fb;}"
                       "QPushButton:pressed{color:#ffffff;background-color:#29a1f7;border-color:#29a1f7;}"));
    horizontalLayout_2->addWidget(pushButtonSendMsg);
    verticalLayout_4->addLayout(horizontalLayout_2);
    verticalLayout->addWidget(groupBoxSendmsg);

    // Sits directly below the input box in the same column. Both are in the layout from the start,
    // so showing both would take 296 px from the chat view.
    widgetTransferMsg = new MsgTransferWidget(groupBoxChatView);
    widgetTransferMsg->setObjectName(QStringLiteral("widgetTransferMsg"));
    widgetTransferMsg->setFixedHeight(148);
    verticalLayout->addWidget(widgetTransferMsg);
    gridLayoutChatDetail->addWidget(groupBoxChatView, 0, 0);

    groupBoxMoreDetail = new QGroupBox(groupBoxChat);
    groupBoxMoreDetail->setObjectName(QStringLiteral("groupBoxMoreDetail"));
    // The left border separates the tabs from the chat view. Plain group boxes placed in the tab
    // pages match this rule too, and need their own sheet to look different.
    groupBoxMoreDetail->setStyleSheet(
        QStringLiteral(".QGroupBox{border:0px;border-left:1px solid #d3dce6;background-color:#ffffff;}"));
    verticalLayoutMoreDetail = new QVBoxLayout(groupBoxMoreDetail);
    verticalLayoutMoreDetail->setContentsMargins(0, 0, 0, 0);
    tabWidgetMoreDetail = new CStyleSheetTabWidget(groupBoxMoreDetail);
    tabWidgetMoreDetail->setObjectName(QStringLiteral("tabWidgetMoreDetail"));
    tabWidgetMoreDetail->setStyleSheet(
        QStringLiteral("QTabBar::tab{width:88px;height:31px;}QTabWidget::pane{border:0px;}"));
    // No page is added here, so there is no current tab to choose yet.
    tabWidgetMoreDetail->setCurrentIndex(-1);
    verticalLayoutMoreDetail->addWidget(tabWidgetMoreDetail);
    gridLayoutChatDetail->addWidget(groupBoxMoreDetail, 0, 1);

    widgetChatRoom = new ChatRoomWidget(groupBoxChat);
    widgetChatRoom->setObjectName(QStringLiteral("widgetChatRoom"));
    // The member list keeps its 200 px when the window is resized; the change in width goes to the
    // view and the tabs.
    widgetChatRoom->setFixedWidth(200);
    gridLayoutChatDetail->addWidget(widgetChatRoom, 0, 2);

    // Each call places its second widget after its first, so the calls have to follow the chain
    // from start to end, and they come last because all these widgets must already exist in the
    // same window. Tab goes from the view through the tabs, emotion, capture, picture and file to
    // the input and then to send. Buttons not named here are not placed by these calls; to add
    // one, link it to both of its neighbours.
    QWidget::setTabOrder(graphicsViewChat, tabWidgetMoreDetail);
    QWidget::setTabOrder(tabWidgetMoreDetail, pushButtonEmotion);
    QWidget::setTabOrder(pushButtonEmotion, pushButtonCap);
    QWidget::setTabOrder(pushButtonCap, pushButtonPic);
    QWidget::setTabOrder(pushButtonPic, pushButtonFile);
    QWidget::setTabOrder(pushButtonFile, textEditSendMsg);
    QWidget::setTabOrder(textEditSendMsg, pushButtonSendMsg);
}

} // namespace Ui
