#pragma once

#include "Thumbnails.h"

#include <QMap>
#include <QStyledItemDelegate>
#include <QTextOption>
#include <QVector>

class CYellowpageModel;
class QAbstractItemModel;
class QTableView;
class QTimer;

// The value column of a yellow page of up to nine rows: row r shows the text
// or the pictures under role UserRole+99+r and grows to fit them. Pictures
// are read again every second, so files that arrive later show up.
class CMuchYellowDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    CMuchYellowDelegate(QAbstractItemModel* model, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
        const QModelIndex& index) override;

    // Where the pictures of a row lie, in drawing order.
    QVector<QRect> pictureRects(int row) const { return m_pictureRects.value(row); }

signals:
    void sg_pic_clicked(int nIndex);

public slots:
    void on_reloadimage();

private:
    static constexpr int kRows = 9;

    bool paintText(
        QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index, const QString& text) const;
    void paintPictures(QPainter* painter, const QStyleOptionViewItem& option, int row, const QStringList& paths) const;
    // Sets the row's height; true when it changed (the row is painted again).
    bool settleRowHeight(int row, int height) const;

    QTimer* m_reloadTimer;
    QTableView* m_view;
    CYellowpageModel* m_model;
    QTextOption m_textOption;
    int m_roles[kRows];
    mutable int m_heights[kRows];
    mutable int m_loaded[kRows];
    mutable QMap<int, QVector<QRect>> m_pictureRects;
    mutable QMap<int, QVector<QImage>> m_pictures;
    mutable Thumbnails m_thumbnails;
};
