#pragma once

#include <QScrollArea>

// A scroll area that reports every wheel turn before scrolling.
class HVScrollArea : public QScrollArea
{
    Q_OBJECT

public:
    explicit HVScrollArea(QWidget* parent = nullptr);

signals:
    void sgWheelEvent();

protected:
    void wheelEvent(QWheelEvent* event) override;
};
