#include "CStyledItemDelegate.h"

CStyledItemDelegate::CStyledItemDelegate(QObject* parent)
    : QStyledItemDelegate(parent)
{
}

void CStyledItemDelegate::setButtonState(int row, int column, int button, bool hover, bool pressed)
{
    m_states[qMakePair(row, column)][button] = ButtonState { hover, pressed };
}

CStyledItemDelegate::ButtonState CStyledItemDelegate::buttonState(int row, int column, int button) const
{
    return m_states.value(qMakePair(row, column)).value(button);
}

void CStyledItemDelegate::clearButtonStates()
{
    for (auto cell = m_states.begin(); cell != m_states.end(); ++cell) {
        for (auto state = cell->begin(); state != cell->end(); ++state)
            *state = ButtonState {};
    }
}
