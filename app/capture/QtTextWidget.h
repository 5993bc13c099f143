#pragma once

#include <QColor>
#include <QTextEdit>

// A text box typed on top of a screenshot. It has no background or frame of
// its own, so grabbing it gives just the text; while focused or hovered it
// shows a dashed outline.
class QtTextWidget final : public QTextEdit
{
    Q_OBJECT

public:
    explicit QtTextWidget(QWidget* parent);

    void setTextStyle(int fontSize, const QColor& color);
    QColor textColor() const { return m_color; }
    int fontSize() const { return m_fontSize; }
    bool isHovered() const { return m_hovered; }
    // The box as it goes into the picture: the text without the outline.
    QPixmap grabText();

public slots:
    // Fits the box to its text within its minimum and maximum size.
    void onTextChanged();

protected:
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    int m_fontSize = 0;
    QColor m_color;
    bool m_hovered = false;
    bool m_grabbing = false;
};
