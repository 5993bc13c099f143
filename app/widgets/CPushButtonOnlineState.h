#pragma once

#include <QPushButton>

class QLabel;

// The presence button of the main window: a state icon, the state's text and
// a drop-down arrow.
class CPushButtonOnlineState : public QPushButton
{
public:
    enum OnlineState
    {
        Offline = 0,
        Online = 1,
        Away = 2,
        Busy = 3
    };

    explicit CPushButtonOnlineState(QWidget* parent = nullptr);

    // Values outside 0 to 3 change nothing.
    void setOnlineState(int state);

    QLabel* stateIcon() const { return m_stateIcon; }
    QLabel* arrow() const { return m_arrow; }

private:
    QLabel* m_stateIcon = nullptr;
    QLabel* m_arrow = nullptr;
};
