#pragma once

#include "HVShadow.h"

#include <QFrame>
#include <QMap>

class QButtonGroup;

// The tool bar's expression popup: one picture button per expression code,
// six to a row; the button ids are the code indexes.
class CMsgExpression : public QFrame
{
    Q_OBJECT

public:
    explicit CMsgExpression(QWidget* parent = nullptr);

    QButtonGroup* buttonGroup() const { return m_group; }
    const QMap<int, QString>& pictures() const { return m_pictures; }

protected:
    bool event(QEvent* event) override;

private:
    HVShadow m_shadow;
    QMap<int, QString> m_pictures;
    QButtonGroup* m_group = nullptr;
};
