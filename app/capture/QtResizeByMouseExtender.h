#pragma once

#include <QCursor>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <memory>

class QWidget;

// Gives a frameless widget, or a rectangle drawn on it, edges that the user
// drags with the left button. Bands are the edge pixel plus 4 pixels inward.
class QtResizeByMouseExtender final : public QObject
{
    Q_OBJECT

public:
    enum ResizeZone { Top, Bottom, Left, Right, TopLeft, BottomLeft, BottomRight, TopRight, None };

    // Without a rectangle the widget itself is resized within its own
    // minimum and maximum size; a rectangle stays between 16 x 16 and the
    // widget's size.
    QtResizeByMouseExtender(QWidget* widget, std::shared_ptr<QRect> rectangle = nullptr);

    void setEnabled(bool enabled) { m_enabled = enabled; }
    bool isEnabled() const { return m_enabled; }
    ResizeZone zone() const { return m_zone; }

    ResizeZone hitTest(const QPoint& global, bool setCursor);
    void resizeTo(const QPoint& global);

signals:
    void resized();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QRect globalArea() const;

    ResizeZone m_zone = None;
    QCursor m_normalCursor;
    std::shared_ptr<QRect> m_rectangle;
    QWidget* m_widget;
    QSize m_minimum;
    QSize m_maximum;
    bool m_enabled = true;
};
