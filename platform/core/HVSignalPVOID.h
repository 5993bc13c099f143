/*
 * Passes a raw pointer to receivers; its ownership is not managed here.
 */
#pragma once

#include <QObject>

class HVSignalPVOID : public QObject
{
    Q_OBJECT
public:
    HVSignalPVOID() = default;

    void send(void* value) { emit action(value); }

signals:
    void action(void* value);
};
