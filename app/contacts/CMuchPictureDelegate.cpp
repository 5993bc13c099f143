/*
 * Paints a row's picture files as thumbnails and fits the row height to them. Each paint leaves
 * the picture rectangles in m_pictureRects, and editorEvent tests mouse events against them, so
 * clicks count only after a paint.
 */
#include "CMuchPictureDelegate.h"

#include "CYellowpageModel.h"
#include "PictureCells.h"

#include <QPainter>
#include <QTableView>

CMuchPictureDelegate::CMuchPictureDelegate(int role, QObject* parent)
    : QStyledItemDelegate(parent)
    , m_nRole(role)
{
}

void CMuchPictureDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (index.column() == 0) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    auto* view = qobject_cast<QTableView*>(parent());
    if (!qobject_cast<const CYellowpageModel*>(index.model()) || !view)
        return;
    const QStringList paths = index.data(m_nRole).toStringList();
    if (paths.isEmpty()) {
        // Without pictures the old rectangles must go, or a click could still hit one of them.
        m_pictureRects.clear();
        if (view->rowHeight(index.row()) != 40)
            view->setRowHeight(index.row(), 40);
        return;
    }
    QVector<QImage> images;
    // The empty image keeps rectangle numbers in step with the path list: if the second of three
    // files fails, the third is still number 2.
    for (const QString& path : paths)
        images.append(m_thumbnails.get(path, view)); // an unreadable file keeps its place, empty
    const PictureLayout layout = LayOutPictures(images, option.rect);
    for (int i = 0; i < images.size(); ++i) {
        if (!images.at(i).isNull())
            painter->drawImage(layout.rects.at(i).topLeft(), images.at(i));
    }
    m_pictureRects = layout.rects;
    // Setting a height makes the view paint again, so it is set only when it differs; otherwise
    // painting would never settle.
    if (view->rowHeight(index.row()) != layout.neededHeight + 10)
        view->setRowHeight(index.row(), layout.neededHeight + 10);
}

bool CMuchPictureDelegate::editorEvent(
    QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option, const QModelIndex& index)
{
    const int hit = HandlePictureEvent(event, m_pictureRects, qobject_cast<QWidget*>(parent()));
    if (hit >= 0)
        emit sg_pic_clicked(hit);
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}
