#pragma once

#include "ScreenshotContext.h"

#include <QCursor>
#include <QPixmap>
#include <QPoint>
#include <QWidget>

#include <memory>

class QLabel;
class QtBorderWidget;
class QtMagnifier;
class QtResizeByMouseExtender;
class QtScreeshotMenus;

// The screenshot tool: a full-screen window over a darkened picture of the
// desktop in which the user chooses a region, annotates it and finishes.
class QtScreenshot final : public QWidget
{
    Q_OBJECT

public:
    // Opens the tool and returns when it closes: the finished picture, the
    // size of the selection; empty when cancelled or when a screenshot is
    // already open (then nothing else happens).
    static std::shared_ptr<QPixmap> capture();
    // The open screenshot window; null when none.
    static QtScreenshot* current();

    explicit QtScreenshot(QWidget* parent = nullptr);
    ~QtScreenshot() override;

    ScreenshotContext* context() { return &m_context; }
    QtScreeshotMenus* menus() const { return m_menus; }
    QtMagnifier* magnifier() const { return m_magnifier; }
    QLabel* sizeLabel() const { return m_sizeLabel; }
    QtResizeByMouseExtender* extender() const { return m_extender; }
    QtBorderWidget* borderWidget() const { return m_border; }
    QPixmap background() const { return m_background; }

signals:
    void quit();

public slots:
    // Brings cursor, magnifier, size label, tool bar and extender in line
    // with the context, then repaints.
    void update();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void initBackground();

    QPixmap m_background;
    QtMagnifier* m_magnifier = nullptr;
    QLabel* m_sizeLabel = nullptr;
    ScreenshotContext m_context;
    QCursor m_defaultCursor;
    QtScreeshotMenus* m_menus = nullptr;
    QtResizeByMouseExtender* m_extender = nullptr;
    QtBorderWidget* m_border = nullptr;
    QPoint m_lastMouse;
};
