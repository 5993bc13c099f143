#pragma once

#include <QWidget>

class ScreenshotContext;

// Outlines the selection with its eight handles, or frames the window
// offered under the cursor. Never takes mouse input.
class QtBorderWidget final : public QWidget
{
    Q_OBJECT

public:
    QtBorderWidget(ScreenshotContext* context, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ScreenshotContext* m_context;
};
