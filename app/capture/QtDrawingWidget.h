#pragma once

#include <QColor>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QWidget>

#include <memory>

class ScreenshotContext;

// One annotation of a screenshot (a rectangle, an ellipse, an arrow or a
// brush stroke) as a transparent layer over the selection. Points are kept
// in window coordinates, so moving the selection moves the clip, not the
// drawing.
class QtDrawingWidget : public QWidget
{
    Q_OBJECT

public:
    explicit QtDrawingWidget(ScreenshotContext* context);
    ~QtDrawingWidget() override;

    // Ignores positions outside the selection; a shape keeps its first
    // point and the latest one, a brush every point.
    virtual void addPoint(const QPoint& position);
    QRect boundingRect() const;

    int shapeKind() const { return m_shape; }
    QColor color() const { return m_color; }
    int lineWidth() const { return m_lineWidth; }
    QList<QPoint> points() const;

protected:
    void paintEvent(QPaintEvent* event) override;

    QList<QPoint*> m_points;
    int m_shape = 0;
    bool m_freeHand = false;
    QColor m_color;
    int m_lineWidth = 3;
    std::shared_ptr<QRect> m_selection;
};

// The arrow from start to end, head and shaft as two filled triangles, both
// size pixels long and wide.
void drawScreenshotArrow(QPainter& painter, const QPoint& start, const QPoint& end, int size);
