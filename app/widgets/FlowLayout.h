#pragma once

#include <QLayout>
#include <QList>
#include <QStyle>

// Places its widgets left to right and starts a new row when the next one would
// pass the right edge, like words in a paragraph; its height follows its width.
class FlowLayout : public QLayout
{
public:
    explicit FlowLayout(QWidget* parent, int margin = -1, int hGap = -1, int vGap = -1);
    explicit FlowLayout(int margin = -1, int hGap = -1, int vGap = -1);
    ~FlowLayout() override;

    void addItem(QLayoutItem* item) override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    int count() const override;

    QSize sizeHint() const override;
    QSize minimumSize() const override;
    Qt::Orientations expandingDirections() const override;
    void setGeometry(const QRect& rect) override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

    int horizontalGap() const;
    int verticalGap() const;

private:
    int placeItems(const QRect& rect, bool measureOnly) const;
    int parentSpacing(QStyle::PixelMetric pm) const;

    QList<QLayoutItem*> m_items;
    int m_hGap;
    int m_vGap;
};
