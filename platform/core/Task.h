#pragma once

#include "HVSignalPVOID.h"
#include "HVStateArgs.h"
#include "HVStateChangedSignal.h"

#include <QRunnable>

#include <functional>

class StateNotifier;

// A function run once on a pool thread. The plain form emits the returned
// pointer through resultSignal(); the state form reports through
// stateSignal(). The pool deletes the task after run().
class Task : public QRunnable
{
public:
    explicit Task(std::function<void*()> fn);
    explicit Task(std::function<HVStateArgs(StateNotifier*)> fn);
    ~Task() override;

    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;

    void run() override;

    HVSignalPVOID* resultSignal() { return &m_resultSignal; }
    HVStateChangedSignal* stateSignal() { return &m_stateSignal; }

private:
    HVSignalPVOID m_resultSignal;
    HVStateChangedSignal m_stateSignal;
    std::function<void*()>* m_fn = nullptr;
    std::function<HVStateArgs(StateNotifier*)>* m_stateFn = nullptr;
    StateNotifier* m_notifier = nullptr;
};
