#pragma once

#include "HVShadow.h"

#include <QFrame>

class QCheckBox;

// The popup under the capture button's arrow: whether the program's windows
// hide while a screenshot is taken.
class CScreenshotOption : public QFrame
{
    Q_OBJECT

public:
    explicit CScreenshotOption(QWidget* parent = nullptr);

    QCheckBox* checkBox() const { return m_check; }

signals:
    void sgChecked(bool checked);

public slots:
    void slotOnChecked(bool checked);

protected:
    bool event(QEvent* event) override;

private:
    HVShadow m_shadow;
    QCheckBox* m_check = nullptr;
};
