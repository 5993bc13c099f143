/*
 * Carries state reports to receivers; queued delivery relies on HVStateArgs being registered, as
 * Task's constructor does.
 */
#pragma once

#include "HVStateArgs.h"

#include <QObject>

class HVStateChangedSignal : public QObject
{
    Q_OBJECT
public:
    HVStateChangedSignal() = default;

    void send(HVStateArgs value) { emit action(value); }

signals:
    void action(HVStateArgs value);
};
