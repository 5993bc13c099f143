#pragma once

#include <QPushButton>

// A fixed-size push button with the hand cursor and the style sheet named by
// the template. flag is reserved for variants; 0 is the plain button.
template <const char* qss, int kWidth, int kHeight, int flag> class CPushButton : public QPushButton
{
public:
    explicit CPushButton(QWidget* parent = nullptr)
        : QPushButton(parent)
    {
        setCursor(Qt::PointingHandCursor);
        setStyleSheet(QString::fromUtf8(qss));
        setFixedHeight(kHeight);
        setFixedWidth(kWidth);
    }
};
