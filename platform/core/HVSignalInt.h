/*
 * Lets code raise a signal carrying an int by calling send.
 */
#pragma once

#include <QObject>

class HVSignalInt : public QObject
{
    Q_OBJECT
public:
    HVSignalInt() = default;

    void send(int value) { emit action(value); }

signals:
    void action(int value);
};
