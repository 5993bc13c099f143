#pragma once

#include "CHVChatViewItemTalk.h"

#include <QImage>

// A picture message: its preview, copied as image, HTML and object key.
class CHVChatViewItemImg : public CHVChatViewItemTalk
{
    Q_OBJECT

public:
    CHVChatViewItemImg(HVMessage* message, IChatViewTalkItemData* data, QGraphicsItem* parent = nullptr);

    static constexpr auto kPlaceholder = ":/tks/Resources/tks/split_graph.png";
    static constexpr auto kDownloading = ":/tks/Resources/tks/file_downloading.png";

    void copyToClipboard() override;
    QString getSelectedText() override;
    QString shownPath() const { return m_strShownPath; }
    QSize imageSize() const { return m_image.size(); }
    // Reads the preview when it changed or has appeared; relayouts the view
    // only when the picture's size changed.
    void loadImage();

protected:
    QSize contentSize(int maxWidth) override;
    void drawBubble(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
    void drawContent(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;

private:
    // Lays the view out again once the preview being decoded is ready.
    void relayoutWhenDecoded(const QString& path);
    // Whether the viewer refuses the whole picture at path, asked once a path
    // off the GUI thread; `asking` while the answer is on its way.
    bool viewerRefuses(const QString& path, bool* asking);

    QString m_strThumbPath;
    QString m_strDecoding;
    QString m_strShownPath;
    QImage m_image;
    bool m_bHavePreview = false;
    int m_nLastState = -1;
    bool m_bRefused = false;
    QString m_strCheckedPath;
    bool m_bCheckedRefused = false;
    bool m_bCheckAsked = false;
};
