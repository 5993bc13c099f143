#pragma once

#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QWidget>

// One picture on a dark translucent background: zoom about a point, rotate
// by quarter turns, fit, show at a scale, and drag the picture when it is
// larger than the widget, else the whole frameless window.
class QtImageCanvas : public QWidget
{
    Q_OBJECT

public:
    explicit QtImageCanvas(QWidget* parent = nullptr);

    void setImage(const QImage& image);
    virtual void fitToWindow();
    virtual void adjustImagePosition();
    virtual void zoom(int x, int y, bool zoomIn);
    void zoomInAtCenter();
    void zoomOutAtCenter();
    void rotate();
    void setScale(double scale);
    // Against the source (unrotated) picture's width.
    double scale() const;

    QColor backgroundColor() const { return m_background; }
    QImage sourceImage() const { return m_source; }
    QImage shownImage() const { return m_shown; }
    QRect displayRect() const { return m_display; }
    bool fits() const { return m_fits; }
    double fitScale() const { return m_fitScale; }

    static constexpr double kMaximumScale = 10.0;
    static constexpr double kMinimumScale = 0.05;
    static constexpr double kZoomStep = 1.1;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QImage m_source;
    QImage m_shown;
    QPixmap m_cache;
    // The display size the cache was made for.
    QSize m_cacheSize;
    QColor m_background { 1, 12, 24, 220 };
    QRect m_display;
    double m_fitScale = 1.0;
    bool m_fits = true;
    QPoint m_windowAtPress;
    QPoint m_pressPosition;
    QPoint m_globalPress;
    QPoint m_displayAtPress;
};
