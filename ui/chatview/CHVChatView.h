#pragma once

#include <QColor>
#include <QFont>
#include <QGraphicsView>
#include <QPair>
#include <QPointF>
#include <QString>
#include <QVector>

#include <functional>
#include <limits>

#include "CHVChatViewConfiguration.h"
#include "CHVChatViewNotify.h"

class CHVChatViewItem;
class CHVChatViewScene;
class IChatViewModelAccess;
class QMenu;

// The message list of one conversation: stacks its items top to bottom, scrolls
// to the newest, inserts older messages under the more-messages item, selects
// by dragging, copies, offers the message menu and routes item notifications
// to OnItemNotify. It also carries the chat theme that items draw with.
class CHVChatView : public QGraphicsView
{
    Q_OBJECT

public:
    explicit CHVChatView(QWidget* parent = nullptr);
    ~CHVChatView() override;

    // Takes ownership; a view is configured once.
    void configure(CHVChatViewConfiguration* configuration);
    CHVChatViewMode getViewMode() const;
    int getTwoSideWidth() const;
    int getTitleMode() const;
    IChatViewModelAccess* getModelAccess() const;

    // Takes ownership. atTop adds an older message (under the more-messages item).
    void addItem(CHVChatViewItem* item, bool atTop = false);
    // Takes ownership; the item goes into row index (clamped to the rows).
    void insertItem(CHVChatViewItem* item, int index);
    // The message id of a row, built or still pending; empty for a row of
    // no message.
    QString rowKey(int index) const;
    // Rows at the bottom whose items are built by createItem(key) only when
    // they come near the viewport or are asked for (getItem). Until its item
    // is laid out a row takes its estimated height; the view keeps the rows
    // on screen in place as the estimates are corrected.
    struct PendingItem
    {
        QString key;
        int estimatedHeight = 0;
    };
    void addPendingItems(const QVector<PendingItem>& rows);
    // Pending rows above all the others, added later (the older lines a view
    // places as the user scrolls up to them): what is on screen stays where
    // it is. They take the changes made to all items since
    // holdChangesForEarlierRows(true).
    void addEarlierPendingItems(const QVector<PendingItem>& rows);
    // While held, a change to all items is kept for the rows that
    // addEarlierPendingItems adds later, as for the rows pending now.
    void holdChangesForEarlierRows(bool hold);
    // A change to every message item: made now to the items built, and to
    // the rows pending now once their items are built.
    void applyToAllItems(const std::function<void(CHVChatViewItem*)>& change);
    void removeItem(CHVChatViewItem* item);
    void removeAllItems();
    void updateItems();
    void updateItem(CHVChatViewItem* item);
    int getCount() const;
    CHVChatViewItem* getItem(int index) const;
    bool hasMore() const;
    void scrollToBottom();
    void modifySelectItem(CHVChatViewItem* item, bool selected);
    CHVChatViewScene* getScene() const { return m_pScene; }

    void unselectAll();
    void doSelect();
    void doCopy();
    void doCollect();
    void doItemNotify(int type, CHVChatViewItem* item);
    void doLinkNotify(const QString& url);
    CHVChatViewNotify* getNotify() { return &m_notify; }

    void setscrollmax(bool scrollToEnd) { m_bScrollMaxAfterResize = scrollToEnd; }
    void setCanCollect(bool canCollect) { m_bCanCollect = canCollect; }
    bool getCanCollect() const { return m_bCanCollect; }
    void setKeyword(const QString& keyword) { m_strKeyword = keyword; }
    QString getKeyword() const { return m_strKeyword; }

    static bool getTwoSide();
    static void setTwoSide(bool twoSide);
    static bool m_bTwoSide;

    QFont getInfoFont() const { return m_infoFont; }
    QFont getInfoHoverFont() const { return m_infoHoverFont; }
    QFont getTitleFont() const { return m_titleFont; }
    QFont getTextFont() const { return m_textFont; }
    QFont getTextHoverFont() const { return m_textHoverFont; }
    QFont getSuppleFont() const { return m_suppleFont; }
    QFont getQuoteFont() const { return m_quoteFont; }
    QFont getInquiryFont() const { return m_inquiryFont; }
    QFont getFileFont() const { return m_fileFont; }
    QFont getOrderFont() const { return m_orderFont; }
    QFont getPriceFont() const { return m_priceFont; }
    QFont getAttributeFont() const { return m_attributeFont; }
    QFont getAttributeHoverFont() const { return m_attributeHoverFont; }
    QFont getDetailFont() const { return m_detailFont; }
    QFont getDetailHoverFont() const { return m_detailHoverFont; }
    QColor getAvatarBkColor() const { return m_avatarBkColor; }
    QColor getSelectedImageColor() const { return m_selectedImageColor; }
    QColor getInfoNormalBkColor() const { return m_infoNormalBkColor; }
    QColor getInfoNormalColor() const { return m_infoNormalColor; }
    QColor getInfoMoreColor() const { return m_infoMoreColor; }
    QColor getSelfTitleColor() const { return m_selfTitleColor; }
    QColor getOthersTitleColor() const { return m_othersTitleColor; }
    QColor getTitleHistorySelfColor() const { return m_titleHistorySelfColor; }
    QColor getTitleHistoryOtherColor() const { return m_titleHistoryOtherColor; }
    QColor getTextSelfColor() const { return m_textSelfColor; }
    QColor getTextOtherColor() const { return m_textOtherColor; }
    QColor getTextHistorySelfColor() const { return m_textHistorySelfColor; }
    QColor getTextHistoryOtherColor() const { return m_textHistoryOtherColor; }
    QColor getBubbleSelfBorderColor() const { return m_bubbleSelfBorderColor; }
    QColor getBubbleOtherBorderColor() const { return m_bubbleOtherBorderColor; }
    QColor getBubbleSelfBkColor() const { return m_bubbleSelfBkColor; }
    QColor getBubbleSelfHoverBkColor() const { return m_bubbleSelfHoverBkColor; }
    QColor getBubbleOtherBkColor() const { return m_bubbleOtherBkColor; }
    QColor getBubbleOtherHoverBkColor() const { return m_bubbleOtherHoverBkColor; }
    QColor getSelectedBkColor() const { return m_selectedBkColor; }
    QColor getSelectedTextColor() const { return m_selectedTextColor; }
    QColor getBubbleObjectBkColor() const { return m_bubbleObjectBkColor; }
    QColor getBubbleObjectBorderColor() const { return m_bubbleObjectBorderColor; }
    QColor getSuppleBkColor() const { return m_suppleBkColor; }
    QColor getSuppleBorderColor() const { return m_suppleBorderColor; }
    QColor getSuppleTextColor() const { return m_suppleTextColor; }
    QColor getQuoteBkColor() const { return m_quoteBkColor; }
    QColor getQuoteBorderColor() const { return m_quoteBorderColor; }
    QColor getQuoteTextColor() const { return m_quoteTextColor; }
    QColor getInquiryBkColor() const { return m_inquiryBkColor; }
    QColor getInquiryBorderColor() const { return m_inquiryBorderColor; }
    QColor getInquiryTextColor() const { return m_inquiryTextColor; }
    QColor getFileBkColor() const { return m_fileBkColor; }
    QColor getFileBorderColor() const { return m_fileBorderColor; }
    QColor getFileTextColor() const { return m_fileTextColor; }
    QColor getCardBkColor() const { return m_cardBkColor; }
    QColor getCardBorderColor() const { return m_cardBorderColor; }
    QColor getCardTextColor() const { return m_cardTextColor; }
    QColor getOrderBkColor() const { return m_orderBkColor; }
    QColor getOrderBorderColor() const { return m_orderBorderColor; }
    QColor getOrderTextColor() const { return m_orderTextColor; }
    QColor getPriceColor() const { return m_priceColor; }
    QColor getAudioErrorColor() const { return m_audioErrorColor; }
    QColor getSuppleAttributeColor() const { return m_suppleAttributeColor; }
    QColor getQuoteAttributeColor() const { return m_quoteAttributeColor; }
    QColor getInquiryAttributeColor() const { return m_inquiryAttributeColor; }
    QColor getFileAttributeColor() const { return m_fileAttributeColor; }
    QColor getOrderAttributeColor() const { return m_orderAttributeColor; }
    QColor getDetailColor() const { return m_detailColor; }
    QFont getMotTitleFont() const { return m_motTitleFont; }
    QFont getMotFont16() const { return m_motFont16; }
    QFont getMotFont14() const { return m_motFont14; }
    QFont getMotFont12() const { return m_motFont12; }
    QFont getMotFontHover12() const { return m_motFontHover12; }
    QFont getMotFont10() const { return m_motFont10; }
    QColor getTransferAgencyColor() const { return m_transferAgencyColor; }
    QColor getAgentOperateTextColor() const { return m_agentOperateTextColor; }
    QColor getAgentOperateBkColor() const { return m_agentOperateBkColor; }
    QColor getAgentOperateBorderColor() const { return m_agentOperateBorderColor; }
    QColor getSeparateLineColor() const { return m_separateLineColor; }
    QColor getMotInquiryBorderColor() const { return m_motInquiryBorderColor; }
    QColor getMotInquiryBkColor() const { return m_motInquiryBkColor; }
    QColor getMotInquiryTitleColor() const { return m_motInquiryTitleColor; }
    QColor getMotBubbleBorderColor() const { return m_motBubbleBorderColor; }
    QColor getMotBubbleBkColor() const { return m_motBubbleBkColor; }
    QColor getMotCarModelColor() const { return m_motCarModelColor; }
    QColor getMotVINColor() const { return m_motVINColor; }
    QColor getMotSuppleColor() const { return m_motSuppleColor; }
    QColor getMotAttributeColor() const { return m_motAttributeColor; }
    QColor getMotImportentTipColor() const { return m_motImportentTipColor; }
    QColor getMotPayrollBorderColor() const { return m_motPayrollBorderColor; }
    QColor getMotPayrollBkColor() const { return m_motPayrollBkColor; }

signals:
    void sgRightClick();

public slots:
    virtual void setAllCanSelected(bool canSelected, bool withCards) = 0;
    virtual void OnItemNotify(int type, CHVChatViewItem* pItem);
    virtual void OnLinkNotify(const QString& url);

protected slots:
    void on_customContextMenuRequested(QPoint pos);
    void on_copy();
    void on_collect();
    void on_transmit();
    void on_open();
    void on_play();
    void on_saveAs();
    void on_view();
    void on_contact();
    void on_timeout();
    void OnItemNotifyIn(int type, CHVChatViewItem* pItem);
    void OnLinkNotifyIn(QString url);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

    // Builds the item of a pending row; null drops the row.
    virtual CHVChatViewItem* createItem(const QString& key);

    // The message menu for an item, or null when its type has none.
    QMenu* createContextMenu(CHVChatViewItem* item);
    CHVChatViewItem* contextItem() const;

    bool m_bDragging = false;
    QPointF m_pressPoint;
    QPointF m_currentPoint;
    int m_nViewWidth = 0;
    int m_nContentHeight = 0;
    bool m_bLayoutDeferred = true;
    // Items arrived while the layout was deferred and are not placed yet.
    bool m_bLayoutDirty = false;
    bool m_bScrollMaxAfterResize = true;
    QGraphicsItem* m_pContextItem = nullptr;
    bool m_bCanCollect = false;
    CHVChatViewConfiguration* m_pConfiguration = nullptr;
    CHVChatViewNotify m_notify;
    QString m_strKeyword;

    QFont m_infoFont;
    QFont m_infoHoverFont;
    QFont m_titleFont;
    QFont m_textFont;
    QFont m_textHoverFont;
    QFont m_suppleFont;
    QFont m_quoteFont;
    QFont m_inquiryFont;
    QFont m_fileFont;
    QFont m_orderFont;
    QFont m_priceFont;
    QFont m_attributeFont;
    QFont m_attributeHoverFont;
    QFont m_detailFont;
    QFont m_detailHoverFont;
    QColor m_avatarBkColor;
    QColor m_selectedImageColor;
    QColor m_infoNormalBkColor;
    QColor m_infoNormalColor;
    QColor m_infoMoreColor;
    QColor m_selfTitleColor;
    QColor m_othersTitleColor;
    QColor m_titleHistorySelfColor;
    QColor m_titleHistoryOtherColor;
    QColor m_textSelfColor;
    QColor m_textOtherColor;
    QColor m_textHistorySelfColor;
    QColor m_textHistoryOtherColor;
    QColor m_bubbleSelfBorderColor;
    QColor m_bubbleOtherBorderColor;
    QColor m_bubbleSelfBkColor;
    QColor m_bubbleSelfHoverBkColor;
    QColor m_bubbleOtherBkColor;
    QColor m_bubbleOtherHoverBkColor;
    QColor m_selectedBkColor;
    QColor m_selectedTextColor;
    QColor m_bubbleObjectBkColor;
    QColor m_bubbleObjectBorderColor;
    QColor m_suppleBkColor;
    QColor m_suppleBkColor2;
    QColor m_suppleBorderColor;
    QColor m_suppleTextColor;
    QColor m_quoteBkColor;
    QColor m_quoteBkColor2;
    QColor m_quoteBorderColor;
    QColor m_quoteTextColor;
    QColor m_inquiryBkColor;
    QColor m_inquiryBkColor2;
    QColor m_inquiryBorderColor;
    QColor m_inquiryTextColor;
    QColor m_fileBkColor;
    QColor m_fileBkColor2;
    QColor m_fileBorderColor;
    QColor m_fileTextColor;
    QColor m_cardBkColor;
    QColor m_cardBkColor2;
    QColor m_cardBorderColor;
    QColor m_cardTextColor;
    QColor m_orderBkColor;
    QColor m_orderBkColor2;
    QColor m_orderBorderColor;
    QColor m_orderTextColor;
    QColor m_priceColor;
    QColor m_audioErrorColor;
    QColor m_suppleAttributeColor;
    QColor m_quoteAttributeColor;
    QColor m_inquiryAttributeColor;
    QColor m_fileAttributeColor;
    QColor m_orderAttributeColor;
    QColor m_detailColor;
    QFont m_motTitleFont;
    QFont m_motFont16;
    QFont m_motFont14;
    QFont m_motFont12;
    QFont m_motFontHover12;
    QFont m_motFont10;
    QColor m_transferAgencyColor;
    QColor m_agentOperateTextColor;
    QColor m_agentOperateBkColor;
    QColor m_agentOperateBorderColor;
    QColor m_separateLineColor;
    QColor m_motInquiryBorderColor;
    QColor m_motInquiryBkColor;
    QColor m_motInquiryTitleColor;
    QColor m_motBubbleBorderColor;
    QColor m_motBubbleBkColor;
    QColor m_motCarModelColor;
    QColor m_motVINColor;
    QColor m_motSuppleColor;
    QColor m_motAttributeColor;
    QColor m_motImportentTipColor;
    QColor m_motPayrollBorderColor;
    QColor m_motPayrollBkColor;

private:
    // Lays out the row just added at index and the rows below it.
    void layOutAddedRow(int index);
    void updateSceneRect();
    void notifyContextItem(int type);
    QGraphicsItem* sceneItemAt(const QPointF& scenePos);
    // Indices [first, last) of the items overlapping the rows [top, bottom).
    QPair<int, int> itemRange(qreal top, qreal bottom);
    // Lays out the items of [top, bottom) first: their rows may be pending.
    QVector<QGraphicsItem*> itemsBetween(qreal top, qreal bottom);
    // Lays out the rows of [top, bottom) until no estimate there is left;
    // keepScreen follows the screen (the range moves with it) and keeps
    // its top row in place. Returns the rows of the range.
    QPair<int, int> layOutBetween(qreal top, qreal bottom, bool keepScreen);
    // Builds, measures and lays out the rows near the viewport, keeps the
    // row at the top of the screen in place while heights above it are
    // corrected, puts those items into the scene and takes the others out.
    void syncShownItems();
    QGraphicsItem* buildRow(const QString& key, quint32 added);
    // Builds and measures a row not laid out yet and places it at top; true
    // when its height changed (the tops below are then stale).
    bool layOutRow(int index, int top);
    // Brings the row tops up to date through lastRow and the first row
    // starting below through, and moves the items in the scene whose top
    // changed.
    void ensureTops(qreal through = std::numeric_limits<qreal>::max(), int lastRow = -1);
    // Moves a laid-out item to its row's top when that changed.
    void placeRow(int index, CHVChatViewItem* item);
    // placeRow for the laid-out items of the rows [first, second).
    void placeRows(const QPair<int, int>& range);
    // Drops the rows whose build gave no item; true when there were some.
    bool dropEmptyRows();
    void markRowsChanged(int from) { m_topsFrom = qMin(m_topsFrom, from); }
    bool layoutReady() const { return m_nViewWidth > 0 && !m_bLayoutDirty; }

    CHVChatViewScene* m_pScene = nullptr;
    // The top of each row in display order; those from m_topsFrom on are
    // stale. m_nContentHeight is the sum of all row heights at all times.
    QVector<int> m_itemTops;
    int m_topsFrom = 0;
    // Counts additions and changes to all items, so that a pending row gets
    // the changes made after it was added when its item is built.
    quint32 m_changeCount = 0;
    QVector<QPair<quint32, std::function<void(CHVChatViewItem*)>>> m_changesForPending;
    // The count of changes the earlier rows count as added at; 0 while none
    // are to come.
    quint32 m_earlierAdded = 0;
    bool m_bSyncing = false;
};
