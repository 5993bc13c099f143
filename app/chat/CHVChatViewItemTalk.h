#pragma once

#include "CHVChatViewItem.h"

#include <QObject>
#include <QRectF>
#include <QSize>

class HVMessage;
class IChatViewModelAccess;
class IChatViewTalkItemData;
class QPainter;
class QStyleOptionGraphicsItem;
class QTimer;
class QWidget;

// One message row: optional select box, avatar, title line, the bubble with
// its content, the send-status strip and, under my room messages, the read
// receipt. Subclasses give the content's size and drawing.
class CHVChatViewItemTalk : public QObject, public CHVChatViewItem
{
    Q_OBJECT

public:
    CHVChatViewItemTalk(HVMessage* message, IChatViewTalkItemData* data, QGraphicsItem* parent = nullptr);
    ~CHVChatViewItemTalk() override;

    static constexpr int kSendTimeoutMs = 10000;
    static constexpr int kSendingFrameMs = 500;

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
    void setPosition(double x, double y, double width, double height, double viewWidth) override;
    QSize calcSize(QSize viewSize) override;
    QRectF getContentRect() override { return m_bubbleRect; }
    QString getTime() override;
    void setCanSelected(bool canSelected) override;

    void restartSending();
    void toggleChecked();

    HVMessage* message() const { return m_pMessage; }
    IChatViewTalkItemData* talkData() const { return m_pTalkData; }
    bool isSelf() const;
    bool isLeftSide() const { return m_bLeftSide; }
    QRectF selectBoxRect() const { return m_selectBoxRect; }
    QRectF avatarRect() const { return m_avatarRect; }
    QRectF titleRect() const { return m_titleRect; }
    QRectF statusRect() const { return m_statusRect; }
    QSize contentSizeKept() const { return m_contentSize; }
    int sendingFrame() const { return m_nFrame; }
    bool isSendingTimerActive() const;
    bool isTimeoutTimerActive() const;

    // The line drawn above the bubble: the title prefix, the sender's name
    // and organisation (each isolated) as the view's title mode asks, the time.
    QString titleText();

    // The view's mode (0 normal, 1 history, 2 laid out as history).
    int viewMode() const;
    IChatViewModelAccess* modelAccess() const;

public slots:
    void on_sendingMsg();
    void on_sendedfailed();

protected:
    virtual QSize contentSize(int maxWidth) = 0;
    virtual void drawSelectBox(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget);
    virtual void drawAvatar(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget);
    virtual void drawTitle(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget);
    virtual void drawBubble(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget);
    virtual void drawSendStatus(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget);
    virtual void drawReadState(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget);
    virtual void drawContent(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) = 0;

    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) override;

    // Maximum content width and padding of this bubble family.
    virtual int maxContentWidth(int viewWidth) const;
    virtual int contentPadding() const;

    void registerRegion(unsigned int code, const QRectF& rect);
    // Talk-bubble tail and frame in the given colours.
    void drawTalkFrame(QPainter* painter, const QColor& border, const QColor& background);
    // Tail points: left side (left, top+8), (left-6, top+12), (left, top+16).
    QPolygonF tailPolygon() const;
    void hideTailBase(QPainter* painter, const QColor& background);
    bool isHistoryMode() const { return viewMode() != 0; }

    IChatViewTalkItemData* m_pTalkData = nullptr;
    HVMessage* m_pMessage = nullptr;
    QSize m_contentSize;
    QRectF m_selectBoxRect;
    QRectF m_avatarRect;
    QRectF m_titleRect;
    QRectF m_bubbleRect;
    QRectF m_statusRect;
    bool m_bLeftSide = true;
    QTimer* m_pSendingTimer = nullptr;
    QTimer* m_pTimeoutTimer = nullptr;
    int m_nFrame = 0;
};
