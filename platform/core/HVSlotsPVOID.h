#pragma once

#include <QObject>

// A one-shot receiver: calls its function with the delivered pointer, then
// deletes itself.
class HVSlotsPVOID : public QObject
{
    Q_OBJECT
public:
    using Func = void (*)(void*);

    HVSlotsPVOID() = default;
    ~HVSlotsPVOID() override;

    void setFunc(Func func);

public slots:
    void on_action(void* p);

private:
    Func m_func = nullptr;
};
