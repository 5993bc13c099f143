#pragma once

#include <QFrame>

class QLabel;
class QTimer;

// A warning over the chat view that closes itself when its timer runs out.
class CRiskTip : public QFrame
{
    Q_OBJECT

public:
    explicit CRiskTip(QWidget* parent = nullptr);

    // Shows the bar; the text's tool tip is the text in lines of 30.
    void setTipText(const QString& title, const QString& text);
    void startTimer(int msecs);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QLabel* m_title = nullptr;
    QLabel* m_text = nullptr;
    QTimer* m_timer = nullptr;
};
