#pragma once

#include <QHash>
#include <QPair>
#include <QStyledItemDelegate>

// Base of the delegates that draw buttons in table cells. It keeps, per cell,
// the hover and pressed state of each button; subclasses draw from them.
class CStyledItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    struct ButtonState
    {
        bool hover = false;
        bool pressed = false;
    };

    explicit CStyledItemDelegate(QObject* parent = nullptr);

    void setButtonState(int row, int column, int button, bool hover, bool pressed);
    ButtonState buttonState(int row, int column, int button) const;

    // Clears every hover and pressed flag; the view repaints afterwards.
    void clearButtonStates();

private:
    QHash<QPair<int, int>, QHash<int, ButtonState>> m_states;
};
