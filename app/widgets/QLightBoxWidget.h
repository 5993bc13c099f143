#pragma once

#include <QColor>
#include <QPixmap>
#include <QWidget>

// An overlay that covers a widget (or, following the top widget, its whole
// window) with a frozen, tinted picture of it.
class QLightBoxWidget : public QWidget
{
    Q_OBJECT

public:
    QLightBoxWidget(QWidget* parent, bool followTopWidget = false);

    void setOverlayColor(const QColor& color);
    QColor overlayColor() const { return m_color; }
    QPixmap snapshot() const { return m_snapshot; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void refresh();

    bool m_refreshing = false;
    QPixmap m_snapshot;
    QColor m_color;
};
