#pragma once

#include "HVShadow.h"

#include <QSplashScreen>

class QLabel;
class QMovie;

// A start-up splash with a looping animation, 382 x 450 in the middle of the
// screen, with the frameless windows' drop shadow.
class CTKSMainWndLoadingWnd : public QSplashScreen
{
    Q_OBJECT

public:
    explicit CTKSMainWndLoadingWnd(const QString& picture, QWidget* parent = nullptr);
    ~CTKSMainWndLoadingWnd() override;

    // Plays the animation file and shows the splash.
    void start(const QString& fileName);
    // Hands over to the window and closes.
    void finishLoading(QWidget* window);
    int movieSpeed() const;
    QMovie* movie() const { return m_movie; }

public slots:
    void on_finished();

protected:
    bool event(QEvent* event) override;

private:
    HVShadow m_shadow;
    QLabel* m_label = nullptr;
    QMovie* m_movie = nullptr;
};
