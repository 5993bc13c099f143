#pragma once

#include <QFrame>

class QLabel;
class QTimer;

// The connection state bar over the chat view: an icon and a text, and a
// timer that closes the bar when armed.
class CNetBreakTip : public QFrame
{
    Q_OBJECT

public:
    explicit CNetBreakTip(QWidget* parent = nullptr);

    // 0 error icon, 1 success icon; other values keep the icon.
    void setState(int state);
    // Shows the bar.
    void setText(const QString& text);
    QString text() const;
    // Arms the automatic close; every call starts the time anew.
    void startTimer(int msecs);
    void stopTimer();
    bool isTimerActive() const;
    QString iconStyle() const;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QLabel* m_icon = nullptr;
    QLabel* m_text = nullptr;
    QTimer* m_timer = nullptr;
};
