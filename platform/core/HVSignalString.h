/*
 * Hands a text to the connected receivers whenever send is called.
 */
#pragma once

#include <QObject>
#include <QString>

class HVSignalString : public QObject
{
    Q_OBJECT
public:
    HVSignalString() = default;

    void send(QString value) { emit action(value); }

signals:
    void action(QString value);
};
