#pragma once

#include "CHVChatViewItemTalk.h"

class QTimer;

// A voice clip: its length and a three-frame wave while the view plays it.
class CHVChatViewItemAudio : public CHVChatViewItemTalk
{
    Q_OBJECT

public:
    CHVChatViewItemAudio(HVMessage* message, IChatViewTalkItemData* data, QGraphicsItem* parent = nullptr);
    ~CHVChatViewItemAudio() override;

    static constexpr int kPlayFrameMs = 500;

    QString getSelectedText() override { return QString(); }
    int duration() const { return m_nDuration; }
    int animationFrame() const { return m_nAnimFrame; }
    bool isAnimating() const;
    // "3\"" for a clip of 3.7 s; empty below one second.
    QString durationText() const;
    QString iconPath() const;

    void startPlayingAnimation();
    void stopPlayingAnimation();

public slots:
    void on_playingAudio();

protected:
    QSize contentSize(int maxWidth) override;
    void drawContent(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    QTimer* m_pPlayTimer = nullptr;
    int m_nDuration = 0;
    int m_nTicks = 0;
    int m_nAnimFrame = -1;
    int m_nLastAudioState = 0;
};
