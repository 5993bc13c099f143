/*
 * Paints the value column of a table by asking the model for one role per row and letting the type
 * of the answer choose between text and pictures. Both paths first settle the row's height and
 * stop when it changed, leaving the drawing to the repaint that follows. Picture rows keep their
 * images and rectangles between paints; a timer clears the loaded flags so that they are fetched
 * anew, and mouse events are tested against the same rectangles.
 */
#include "CMuchYellowDelegate.h"

#include "CYellowpageModel.h"
#include "PictureCells.h"
#include "WidgetHelper.h"

#include <QBrush>
#include <QPainter>
#include <QTableView>
#include <QTimer>

// The parent has to be the QTableView and the model a CYellowpageModel: if either cast gives null,
// paint draws nothing outside column 0.
CMuchYellowDelegate::CMuchYellowDelegate(QAbstractItemModel* model, QObject* parent)
    : QStyledItemDelegate(parent)
    , m_reloadTimer(new QTimer(this))
    , m_view(qobject_cast<QTableView*>(parent))
    , m_model(qobject_cast<CYellowpageModel*>(model))
    , m_textOption(Qt::AlignLeft | Qt::AlignTop)
{
    // Lines break only at the line breaks already in the string, so the drawn text matches the
    // height measured for it.
    m_textOption.setWrapMode(QTextOption::NoWrap);
    for (int row = 0; row < kRows; ++row) {
        m_roles[row] = Qt::UserRole + 99 + row;
        m_heights[row] = 40;
        m_loaded[row] = 0;
    }
    m_reloadTimer->setInterval(1000);
    connect(m_reloadTimer, &QTimer::timeout, this, &CMuchYellowDelegate::on_reloadimage);
    m_reloadTimer->start();
}

void CMuchYellowDelegate::on_reloadimage()
{
    for (int& loaded : m_loaded)
        loaded = 0;
    // repaint() paints at once, so visible picture rows are fetched again before this returns; the
    // old images stay in the map until then.
    if (m_view)
        m_view->viewport()->repaint();
}

// Uses m_view unchecked; paint has tested it before either caller runs.
bool CMuchYellowDelegate::settleRowHeight(int row, int height) const
{
    m_heights[row] = height;
    if (m_view->rowHeight(row) == height)
        return false;
    m_view->setRowHeight(row, height);
    return true;
}

void CMuchYellowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (index.column() == 0) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    const int row = index.row();
    if (!m_model || !m_view || index.model() != m_model || row < 0 || row >= kRows)
        return;
    // Row 1 asks for UserRole+100, row 8 for UserRole+107. An answer that is neither a string nor
    // a string list leaves the cell blank.
    const QVariant value = index.data(m_roles[row]);
    if (value.userType() == QMetaType::QString)
        paintText(painter, option, index, value.toString());
    else if (value.userType() == QMetaType::QStringList)
        paintPictures(painter, option, row, value.toStringList());
}

bool CMuchYellowDelegate::paintText(
    QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index, const QString& text) const
{
    QString wrapped = text;
    const QSize size = GetWrapTextSize(option.rect.width() - 2, wrapped, m_view->font(), 16);
    if (settleRowHeight(index.row(), size.height() + 20 + 10))
        return false;
    const QVariant foreground = index.data(Qt::ForegroundRole);
    // The model may give the colour as a brush or as a name such as "#222222".
    const QColor color = foreground.userType() == QMetaType::QBrush ? foreground.value<QBrush>().color()
                                                                    : QColor(foreground.toString());
    painter->save();
    painter->setPen(color);
    painter->drawText(QRectF(option.rect), wrapped, m_textOption);
    painter->restore();
    return true;
}

void CMuchYellowDelegate::paintPictures(
    QPainter* painter, const QStyleOptionViewItem& option, int row, const QStringList& paths) const
{
    if (paths.isEmpty()) {
        // Dropping the rectangles too keeps clicks from hitting pictures that are gone.
        m_pictureRects.remove(row);
        m_pictures.remove(row);
        settleRowHeight(row, 40);
        return;
    }
    if (!m_loaded[row]) {
        // Set before the loop so that one pending picture can clear it again; the whole row is
        // then fetched at the next paint.
        m_loaded[row] = 1;
        QVector<QImage> pictures;
        for (const QString& path : paths) {
            bool pending = false;
            const QImage thumbnail = m_thumbnails.get(path, m_view, &pending);
            // Laid out again when the picture is ready.
            if (pending)
                m_loaded[row] = 0;
            // Null thumbnails leave no gap: with three paths and the second null, the third
            // picture gets position 1.
            if (!thumbnail.isNull())
                pictures.append(thumbnail);
        }
        const PictureLayout layout = LayOutPictures(pictures, option.rect);
        m_pictures.insert(row, pictures);
        m_pictureRects.insert(row, layout.rects);
        if (settleRowHeight(row, layout.neededHeight + 10))
            return; // painted again at the new height
    }
    const QVector<QImage> pictures = m_pictures.value(row);
    const QVector<QRect> rects = m_pictureRects.value(row);
    for (int i = 0; i < pictures.size() && i < rects.size(); ++i)
        painter->drawImage(rects.at(i).topLeft(), pictures.at(i));
}

bool CMuchYellowDelegate::editorEvent(
    QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option, const QModelIndex& index)
{
    // A row without pictures yields an empty list here. The signal carries the position within the
    // row, not the row, and the base class still gets the event after a hit.
    const int hit = HandlePictureEvent(event, m_pictureRects.value(index.row()), qobject_cast<QWidget*>(parent()));
    if (hit >= 0)
        emit sg_pic_clicked(hit);
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}
