#pragma once

#include <QFont>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QImage>
#include <QPainter>

#include "CHVChatView.h"
#include "CHVChatViewConfiguration.h"
#include "CHVChatViewItemTalk.h"
#include "IChatViewModelAccess.h"
#include "IChatViewTalkItemData.h"

// A chat view whose every theme font is one pinned monospace font, so the
// expected geometry follows from that font's metrics alone.
class BubbleView : public CHVChatView
{
public:
    explicit BubbleView(int mode = 0, IChatViewModelAccess* access = nullptr, int titleMode = 1)
    {
        QFont font(QStringLiteral("DejaVu Sans Mono"));
        font.setPixelSize(14);
        for (QFont* f : { &m_infoFont, &m_infoHoverFont, &m_titleFont, &m_textFont, &m_textHoverFont, &m_suppleFont,
                 &m_quoteFont, &m_inquiryFont, &m_fileFont, &m_orderFont, &m_priceFont, &m_attributeFont,
                 &m_attributeHoverFont, &m_detailFont, &m_detailHoverFont, &m_motTitleFont, &m_motFont16, &m_motFont14,
                 &m_motFont12, &m_motFontHover12, &m_motFont10 })
            *f = font;
        if (mode >= 0)
            configure(new CHVChatViewConfiguration(CHVChatViewMode(mode), 0, access, titleMode));
    }
    void setAllCanSelected(bool, bool) override { }
    static QFont pinnedFont()
    {
        QFont font(QStringLiteral("DejaVu Sans Mono"));
        font.setPixelSize(14);
        return font;
    }
};

// Answers the bubbles' questions from fixed values.
class FakeAccess : public IChatViewModelAccess
{
public:
    QString getAvatar(CHVChatViewItem*) override { return avatar; }
    bool isOnline(CHVChatViewItem*) override { return true; }
    QString getNickName(CHVChatViewItem*) override { return nick; }
    QString getOrganName(CHVChatViewItem*) override { return organ; }
    QString getTitlePrefix(CHVChatViewItem*) override { return QString(); }
    int getSendStatus(CHVChatViewItem*) override { return status; }

    QString avatar;
    QString nick = QStringLiteral("Li");
    QString organ = QStringLiteral("ABC");
    int status = 2;
};

// A talk bubble of a fixed content size.
class FixedTalk : public CHVChatViewItemTalk
{
public:
    FixedTalk(HVMessage* message, bool self, QSize size, ITEMTYPE kind = ITEMTYPE_TEXT, bool title = true)
        : CHVChatViewItemTalk(message, new IChatViewTalkItemData(self, title, QStringLiteral("10:00")))
        , m_size(size)
    {
        setItemType(kind);
    }
    QSize m_size;

protected:
    QSize contentSize(int) override { return m_size; }
    void drawContent(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) override { }
};

inline void sendMouse(QGraphicsScene* scene, QGraphicsItem* item, QEvent::Type type, const QPointF& scenePos,
    Qt::MouseButton button = Qt::LeftButton)
{
    QGraphicsSceneMouseEvent event(type);
    event.setScenePos(scenePos);
    event.setPos(item->mapFromScene(scenePos));
    event.setButton(button);
    event.setButtons(type == QEvent::GraphicsSceneMouseRelease ? Qt::NoButton : Qt::MouseButtons(button));
    scene->sendEvent(item, &event);
}

// Paints an item once offscreen; painting is what registers its click regions.
inline void paintItem(QGraphicsItem* item)
{
    QImage canvas(1000, 800, QImage::Format_ARGB32);
    QPainter painter(&canvas);
    item->paint(&painter, nullptr, nullptr);
}

// Lays an item out as the view would, at the top of a view of this width.
inline void layout(CHVChatViewItem* item, int viewWidth)
{
    const QSize size = item->calcSize(QSize(viewWidth, 0));
    item->setPosition(0, 0, size.width(), size.height(), viewWidth);
}
