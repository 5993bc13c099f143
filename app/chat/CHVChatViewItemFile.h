#pragma once

#include "CHVChatViewItemObject.h"

#include <QImage>
#include <QStringList>

// "1023.00 B", "1.50 KB", "1.00 MB", "2.00 GB": always two decimals.
QString formatFileSize(qint64 bytes);

// A file message as a card: icon, name, size, transfer state and the links
// "查看" and "另存为".
class CHVChatViewItemFile : public CHVChatViewItemObject
{
    Q_OBJECT

public:
    CHVChatViewItemFile(HVMessage* message, IChatViewTalkItemData* data, QGraphicsItem* parent = nullptr);

    QString getSelectedText() override { return QString(); }
    QString shownName() const { return m_strName; }
    QString sizeText() const { return m_strSize; }
    // Status text of the current file state with its progress, if any.
    QString statusText() const;
    QRectF nameRect() const;

protected:
    QSize contentSize(int maxWidth) override;
    void drawContent(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
    QColor bubbleBackgroundColor() const override;
    QColor bubbleBorderColor() const override;

private:
    QImage m_icon;
    QString m_strLocalPath;
    QString m_strFullName;
    QString m_strName;
    QString m_strSize;
    QStringList m_statusTexts;
    QString m_strView;
    QString m_strSave;
};
