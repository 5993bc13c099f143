/*
 * Draws a voice clip as a length text and a wave icon, and steps the wave with a timer. Painting
 * drives the playback display: drawContent reads the message's audio state and starts or stops the
 * wave when it differs from the last non-zero state seen. Each timer tick then moves the frame and
 * asks for a repaint, which loads the matching icon. The wave also ends by itself once the clip's
 * length has passed.
 */
#include "CHVChatViewItemAudio.h"

#include <QPainter>
#include <QTimer>

#include "CHVChatView.h"
#include "ChatMessage.h"

namespace {

constexpr int kInset = 6;
constexpr int kTextWidth = 45;
constexpr int kLineHeight = 20;

} // namespace

CHVChatViewItemAudio::CHVChatViewItemAudio(HVMessage* message, IChatViewTalkItemData* data, QGraphicsItem* parent)
    : CHVChatViewItemTalk(message, data, parent)
{
    setItemType(ITEMTYPE_VOICE);
    // Created without a parent, so the destructor has to delete it.
    m_pPlayTimer = new QTimer();
    m_pPlayTimer->setInterval(kPlayFrameMs);
    connect(m_pPlayTimer, &QTimer::timeout, this, &CHVChatViewItemAudio::on_playingAudio);
    // The cast drops the fraction. A missing length gives 0: no text is shown and the wave stops
    // at its first tick.
    if (message)
        m_nDuration = int(ChatMessage(*message).getBusinessParam(QStringLiteral("audioLength")).toDouble());
}

CHVChatViewItemAudio::~CHVChatViewItemAudio()
{
    delete m_pPlayTimer;
}

bool CHVChatViewItemAudio::isAnimating() const
{
    return m_pPlayTimer->isActive();
}

QString CHVChatViewItemAudio::durationText() const
{
    return m_nDuration >= 1 ? QStringLiteral("%1\"").arg(m_nDuration) : QString();
}

QString CHVChatViewItemAudio::iconPath() const
{
    QString prefix;
    if (!m_bLeftSide)
        prefix = QStringLiteral(":/tks/Resources/tks/AudioONRight");
    else if (isSelf())
        prefix = QStringLiteral(":/tks/Resources/tks/AudioONLeftSelf");
    else
        prefix = QStringLiteral(":/tks/Resources/tks/AudioONLeft");
    return QStringLiteral("%1%2.png").arg(prefix).arg(m_nAnimFrame);
}

QSize CHVChatViewItemAudio::contentSize(int /*maxWidth*/)
{
    // The history size is 12 larger both ways, twice kInset; 61 is the text width of 45 plus 16
    // for the icon.
    return isHistoryMode() ? QSize(73, 32) : QSize(61, 20);
}

// Starting while the wave already runs begins it again from frame 0 with the full length ahead.
void CHVChatViewItemAudio::startPlayingAnimation()
{
    if (m_pPlayTimer->isActive()) {
        m_pPlayTimer->stop();
        m_nAnimFrame = 2;
    }
    m_nTicks = 0;
    m_nAnimFrame = 0;
    update();
    m_pPlayTimer->start();
}

void CHVChatViewItemAudio::stopPlayingAnimation()
{
    m_pPlayTimer->stop();
    m_nTicks = 0;
    m_nAnimFrame = 2;
    update();
}

void CHVChatViewItemAudio::on_playingAudio()
{
    ++m_nTicks;
    // Ticks come every 500 ms, so two make a second: a clip of 3 s moves on at ticks 1 to 5 and
    // stops at tick 6, resting on frame 2.
    if (m_nTicks / 2 < m_nDuration) {
        m_nAnimFrame = (m_nAnimFrame + 1) % 3;
    } else {
        m_pPlayTimer->stop();
        m_nTicks = 0;
        m_nAnimFrame = 2;
    }
    update();
}

void CHVChatViewItemAudio::drawContent(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    if (!m_pMessage)
        return;
    const QRectF inner = m_bubbleRect.adjusted(kInset, kInset, -kInset, -kInset);
    const int state = ChatMessage(*m_pMessage).getAudioState();
    painter->save();
    painter->setFont(m_pChatView->getTextFont());
    if (state == 0)
        painter->setPen(m_pChatView->getAudioErrorColor());
    else
        painter->setPen(isSelf() ? m_pChatView->getTextSelfColor() : m_pChatView->getTextOtherColor());

    double iconX = inner.left();
    if (m_bLeftSide) {
        if (m_nDuration >= 1)
            painter->drawText(QRectF(inner.left() + 16, inner.top(), kTextWidth, kLineHeight),
                Qt::AlignRight | Qt::AlignVCenter, durationText());
    } else {
        iconX = inner.left() + kTextWidth;
        painter->drawText(QRectF(inner.left(), inner.top(), kTextWidth, kLineHeight), Qt::AlignLeft | Qt::AlignVCenter,
            durationText());
    }
    // State 0 draws no icon and isn't remembered, so going from 2 to 0 and back to 2 doesn't
    // restart the wave.
    if (state != 0) {
        // Only a change acts, or every repaint would restart the wave. The remembered state begins
        // at 0, so a first paint in state 1 or 2 sets a real frame in place of -1 before iconPath
        // is used.
        if (state != m_nLastAudioState) {
            if (state == 1)
                stopPlayingAnimation();
            else if (state == 2)
                startPlayingAnimation();
        }
        m_nLastAudioState = state;
        const QImage icon(iconPath());
        if (!icon.isNull())
            painter->drawImage(QPoint(int(iconX), int(inner.top() + (kLineHeight - icon.height()) / 2)), icon);
    }
    registerRegion(8, inner);
    painter->restore();
}
