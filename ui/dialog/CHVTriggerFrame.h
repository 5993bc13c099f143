#pragma once

#include <QFrame>

// A frame with a native window of its own that reports every click on it,
// in its client area or on its frame, so an open pop-up can close.
class CHVTriggerFrame : public QFrame
{
    Q_OBJECT

public:
    explicit CHVTriggerFrame(QWidget* parent = nullptr);

    void doClosePopup() const;

signals:
    void closePopup() const;

protected:
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
};
