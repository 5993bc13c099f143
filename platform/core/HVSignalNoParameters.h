/*
 * Lets code raise a signal without arguments by calling send.
 */
#pragma once

#include <QObject>

class HVSignalNoParameters : public QObject
{
    Q_OBJECT
public:
    HVSignalNoParameters() = default;

    void send() { emit action(); }

signals:
    void action();
};
