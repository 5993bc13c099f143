#pragma once

#include "PushMessage.h"

#include <QWidget>

class HVAvatar;
class QGridLayout;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QPushButton;

// What the cards of the four day-grouped notification lists share: the grey
// frame with title, time, close button and content, the optional icon, the
// hover look, closing and the expand behaviour. Subclasses add their
// buttons to contentRow(), then fill themselves.
class NoticeTreeCard : public QWidget
{
    Q_OBJECT

public:
    PushMessage pushMessage() const { return m_push; }

    virtual void setPushMessage(const PushMessage& msg) = 0;
    // Time, icon id (cards with an icon), title, content; fewer texts leave
    // the card as it is.
    virtual void setDisplayTexts(const QStringList& texts);

    // The link look of expand and detail buttons.
    static QString linkButtonStyle();
    // content elided for a label of the cards' 14 px font.
    static QString elide(const QString& content, int width);
    static bool isElided(const QString& text);
    // Notices arrive at any length: cards lay out at most limit characters
    // of a text, the cut marked with an ellipsis.
    static QString boundedText(const QString& text, int limit);
    // A notice's title, content expanded and content as tooltip, bounded.
    static QString shownTitle(const QString& title);
    static QString shownContent(const QString& content);
    static QString contentToolTip(const QString& content);

signals:
    void sgClose(QWidget* card, QString seq);
    void sgResize(QWidget* card);

public slots:
    void OnPushButtonCloseClicked();

protected:
    // avatarKind: 0 no icon, else the kind the icon is drawn as.
    NoticeTreeCard(const PushMessage& msg, int avatarKind, QWidget* parent);

    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;

    void keepMessage(const PushMessage& msg) { m_push = msg; }
    QHBoxLayout* contentRow() const { return m_contentRow; }
    QString timeText() const;
    // The content as a card shows it collapsed: beside a detail link
    // (withDetail), whole up to 380 px and else elided at 320 px, with the
    // whole content as tooltip; without one, elided at 400 px. expand shows
    // when the content is cut.
    QString collapsedContent(const QString& content, bool withDetail, QPushButton* expand);
    // Shows the whole content (checked) or the content elided at width.
    void expandContent(QPushButton* button, bool checked, int collapsedWidth);
    QPushButton* makeLinkButton(const char* name, const QString& text);

    QGridLayout* gridLayout_2 = nullptr;
    QGroupBox* groupBox = nullptr;
    QGridLayout* gridLayout = nullptr;
    HVAvatar* labelIcon = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QLabel* labelTitle = nullptr;
    QLabel* labelTime = nullptr;
    QPushButton* pushButtonClose = nullptr;
    QLabel* labelContent = nullptr;

private:
    PushMessage m_push;
    int m_avatarKind = 0;
    QHBoxLayout* m_contentRow = nullptr;
};
