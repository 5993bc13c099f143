#pragma once

#include <QFrame>

// A frame whose borders are drawn from four shadow images around a content
// frame; owners put their content into contentFrame().
class CShadowFrame : public QFrame
{
    Q_OBJECT

public:
    explicit CShadowFrame(QWidget* parent = nullptr);

    QFrame* contentFrame() const { return m_content; }

private:
    QFrame* m_content = nullptr;
};
