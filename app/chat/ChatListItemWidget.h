#pragma once

#include "CHVContentWidget.h"

#include <QDateTime>
#include <QPixmap>
#include <QString>

class HVAvatar;
class QHBoxLayout;
class QLabel;

// One ordinary row of the conversation list: avatar, title, time and text of
// the last message, business-group tag and unread badge. Every text comes
// from the list's row data; the row re-reads it when the list tells it that
// its data changed (updateContent), never while painting.
class ChatListItemWidget : public CHVContentWidget
{
public:
    explicit ChatListItemWidget(QWidget* parent = nullptr);

    // The rows' look: the list that holds them carries it.
    static QString listStyleSheet();

    QSize sizeHint() const override;
    void updateContent() override;
    void setStick(bool stick) override { setStickMark(stick); }

    void updateAvatar(const QString& sessionId);
    void updateTexts();
    // text, when given, is shown for the count ("99+").
    void setUnreadCount(int count, const QString& text = QString());
    void setUnionTag(const QString& text);
    void setStickMark(bool stuck);
    QPixmap avatarPixmap();

    // Short time of the last message: hh:mm the same day (or later), 昨天,
    // 前天, then MM-dd. A UTC time is compared and shown in UTC+8.
    static QString formatListTime(const QDateTime& time);
    static QString formatListTime(const QDateTime& time, const QDateTime& now);

    HVAvatar* avatar() const { return m_avatar; }
    QLabel* titleLabel() const { return m_title; }
    QLabel* timeLabel() const { return m_time; }
    QLabel* lastMessageLabel() const { return m_lastMessage; }
    // Made on first use.
    QLabel* unionTag();
    QLabel* badge();
    QLabel* stickOverlay();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The title elided to the label's width, the whole in its tool tip
    // when cut.
    void showTitle();
    // The last line likewise, on one line without its line breaks.
    void showLastMessage();
    // The badge at width, its right end fixed; a shown badge keeps the title
    // clear of its end.
    void placeBadge(int width, bool shown);

    HVAvatar* m_avatar = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_time = nullptr;
    QLabel* m_lastMessage = nullptr;
    QLabel* m_unionTag = nullptr;
    QLabel* m_badge = nullptr;
    QLabel* m_stickOverlay = nullptr;
    QHBoxLayout* m_top = nullptr;
    QHBoxLayout* m_bottom = nullptr;
    QString m_shownSessionId;
    QString m_fullTitle;
    QString m_fullLastMessage;
};
