#pragma once

#include "Thumbnails.h"

#include <QStyledItemDelegate>
#include <QVector>

// Thumbnails of a yellow page's picture files, wrapped to the cell; the row
// grows to fit them and a click reports the picture's number.
class CMuchPictureDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    CMuchPictureDelegate(int role, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
        const QModelIndex& index) override;

    // Where the pictures of the last painted cell lie, in drawing order.
    QVector<QRect> pictureRects() const { return m_pictureRects; }

signals:
    void sg_pic_clicked(int nIndex);

private:
    int m_nRole;
    mutable QVector<QRect> m_pictureRects;
    mutable Thumbnails m_thumbnails;
};
