#pragma once

#include <QLabel>
#include <QList>
#include <QRect>
#include <QStringList>

// Paints a grid of 30-pixel logos, 10 pixels apart, across its width, each
// with its own tool tip.
class CCarSeriesLogoLabel : public QLabel
{
    Q_OBJECT

public:
    static constexpr int kCell = 30;
    static constexpr int kGap = 10;

    explicit CCarSeriesLogoLabel(QWidget* parent = nullptr);

    // Each logo's first text is its image path; tips go by position.
    void setLogos(const QList<QStringList>& logos, const QStringList& tips);
    // When set, a label whose height differs from its grid's asks for the
    // grid's height instead of painting.
    void setHeightAnnounced(bool announce) { m_announceHeight = announce; }

    // Columns, rows and grid height of count logos across width.
    static void gridFor(int width, int count, int* columns, int* rows, int* height);
    QList<QRect> cells() const { return m_cells; }

signals:
    void sg_frameHeight(int height);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QList<QStringList> m_logos;
    QStringList m_tips;
    QList<QRect> m_cells;
    bool m_announceHeight = false;
};
