#pragma once

#include <QGraphicsSceneEvent>
#include <QKeyEvent>

#include "CHVChatView.h"
#include "CHVChatViewItem.h"
#include "IChatViewItemData.h"

// A message item of fixed height whose bubble is the left 200 pixels of its row.
class TestChatItem : public CHVChatViewItem
{
public:
    TestChatItem(const QString& id, int height, ITEMTYPE type = ITEMTYPE_TEXT, const QString& text = QString(),
        bool more = false, IChatViewItemData* data = nullptr)
        : CHVChatViewItem(id, data)
        , m_height(height)
        , m_text(text)
        , m_more(more)
    {
        setItemType(type);
        setFlags(ItemIsSelectable | ItemIsFocusable);
        setAcceptHoverEvents(true);
    }

    QSize calcSize(QSize viewSize) override { return QSize(viewSize.width(), m_height); }
    QRectF getContentRect() override
    {
        // In a row 400 wide the bubble covers x from 0 to 200, so a click at 300 is beside it. A
        // row narrower than 200 is bubble from edge to edge.
        const QRectF r = rect();
        return QRectF(r.left(), r.top(), qMin<qreal>(200, r.width()), r.height());
    }
    QString getSelectedText() override { return m_text; }
    bool isMore() override { return m_more; }

    // Public, so that a test can change it and call updateItems() to have the rows laid out again.
    int m_height;
    QString m_text;
    bool m_more;
    QList<int> m_keys;

protected:
    void keyPressEvent(QKeyEvent* event) override { m_keys << event->key(); }
};

// A view that records what reaches its virtual hooks.
class RecordingChatView : public CHVChatView
{
public:
    using CHVChatView::CHVChatView;
    using CHVChatView::createContextMenu;
    using CHVChatView::m_currentPoint;
    using CHVChatView::m_nContentHeight;
    using CHVChatView::m_pContextItem;
    using CHVChatView::m_pressPoint;
    int viewWidth() const { return m_nViewWidth; }
    bool layoutDeferred() const { return m_bLayoutDeferred; }

    void setAllCanSelected(bool canSelected, bool withCards) override
    {
        // The call is recorded and not passed on to the base class, so the items' own state stays
        // as it was.
        m_canSelectedCalls << qMakePair(canSelected, withCards);
    }
    void OnItemNotify(int type, CHVChatViewItem* item) override { m_notifications << qMakePair(type, item); }
    void OnLinkNotify(const QString& url) override { m_links << url; }

    QList<QPair<bool, bool>> m_canSelectedCalls;
    QList<QPair<int, CHVChatViewItem*>> m_notifications;
    QStringList m_links;
};
