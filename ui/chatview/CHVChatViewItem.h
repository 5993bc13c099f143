#pragma once

#include <QFont>
#include <QGraphicsRectItem>
#include <QImage>
#include <QMap>
#include <QSize>
#include <QString>

#include "CHVChatViewItemEventDef.h"

class CHVChatView;
class IChatViewItemData;

// Kinds of chat-view items (not message type numbers).
enum ITEMTYPE
{
    ITEMTYPE_NONE = 0,
    ITEMTYPE_TEXT = 1,
    ITEMTYPE_EXPRESSION = 2,
    ITEMTYPE_FILE = 3,
    ITEMTYPE_IMAGE = 4,
    ITEMTYPE_VOICE = 5,
    ITEMTYPE_GOODS = 6,
    ITEMTYPE_NOTICE = 7,
    ITEMTYPE_QUOTE = 8,
    ITEMTYPE_INQUIRY = 10,
    ITEMTYPE_ORDER = 11,
    ITEMTYPE_CARD = 12,
};

// Base of every message shown in CHVChatView. Subclasses draw, size and place
// themselves; the base gives them clickable regions, selection flags, copying
// and text measuring.
class CHVChatViewItem : public QGraphicsRectItem
{
public:
    CHVChatViewItem(const QString& msgId, IChatViewItemData* data, QGraphicsItem* parent = nullptr);
    ~CHVChatViewItem() override;
    CHVChatViewItem(const CHVChatViewItem&) = delete;
    CHVChatViewItem& operator=(const CHVChatViewItem&) = delete;

    // Tells message items from other graphics items without a dynamic_cast:
    // the layout looks at every message of a conversation.
    enum { Type = UserType + 1 };
    int type() const override { return Type; }

    virtual void setPosition(double x, double y, double width, double height, double viewWidth);
    virtual QSize calcSize(QSize viewSize) = 0;
    // The bubble in scene coordinates, used for hit tests.
    virtual QRectF getContentRect() = 0;
    virtual QString getTime();
    virtual void setCanSelected(bool canSelected);
    virtual void setIsSelected(bool selected);
    virtual void setHasUnread(bool unread);
    virtual void copyToClipboard();
    virtual QString getSelectedText();
    // True only for the leading more-messages item.
    virtual bool isMore();

    CHVChatView* getChatView() const { return m_pChatView; }
    void setChatView(CHVChatView* view) { m_pChatView = view; }
    ITEMTYPE getItemType() const { return m_eItemType; }
    QString& getMsgID() { return m_strMsgId; }
    IChatViewItemData* getData() const { return m_pData; }
    void resend() { }

    bool getCanSelected() const { return m_bCanSelected; }
    bool getIsSelected() const { return m_bIsSelected; }
    bool getHasUnread() const { return m_bHasUnread; }
    bool isTextSelected() const { return m_bTextSelected; }
    int getHoverCode() const { return m_nHoverCode; }

    void registerEvent(CHVChatViewItemEventDef& def);
    void cancelEvent(unsigned int code);
    void setToolTipText(const QString& text) { m_strToolTip = text; }

    void selectedItem(bool selected);
    void unselect();

    QSize getTextMeasureSize(int maxWidth, QString& text, const QFont& font, int minLineHeight);
    QSize getTextMeasureSize(int maxWidth, QString& text);

    QImage selectedImage(QImage& image);

protected:
    void hoverEnterEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverMoveEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;

    void setItemType(ITEMTYPE type) { m_eItemType = type; }

    bool m_bCanSelected = false;
    bool m_bIsSelected = false;
    QImage m_image;
    QImage m_selectedImage;
    bool m_bHasUnread = false;
    int m_nHoverCode = 0;
    QMap<unsigned int, CHVChatViewItemEventDef> m_events;
    QString m_strToolTip;
    IChatViewItemData* m_pData = nullptr;
    CHVChatView* m_pChatView = nullptr;
    bool m_bTextSelected = false;
    ITEMTYPE m_eItemType = ITEMTYPE_NONE;
    QString m_strMsgId;

private:
    // Returns whether the pointer is over a region other than a tool-tip one.
    bool hoverRegions(const QPointF& pos);
};
