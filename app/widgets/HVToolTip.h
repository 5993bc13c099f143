#pragma once

#include <QFont>
#include <QWidget>

// A frameless dark tool tip with an arrow on one side, pointing at the point
// given to showAt. Directions: 0 arrow left, 1 top, 2 right, 3 bottom.
class HVToolTip : public QWidget
{
    Q_OBJECT

public:
    enum Direction
    {
        Left = 0,
        Top = 1,
        Right = 2,
        Bottom = 3
    };

    HVToolTip(int direction, const QString& text, QWidget* parent = nullptr);

    void setDirection(int direction);
    void setTipFont(const QFont& font);
    void setTipText(const QString& text);
    // Never below 100.
    void setMaxWidth(int width);
    // Places the arrow tip at (x, y), global coordinates, and shows the tip.
    void showAt(int x, int y);

    int direction() const { return m_direction; }
    QString tipText() const { return m_text; }
    QFont tipFont() const { return m_font; }
    int maxWidth() const { return m_maxWidth; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void adjustTipSize();

    int m_direction = Left;
    QFont m_font;
    QString m_text;
    int m_arrowLength = 6;
    int m_hPadding = 6;
    int m_vPadding = 4;
    int m_maxWidth = 300;
};
