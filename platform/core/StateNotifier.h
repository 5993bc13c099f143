#pragma once

#include "HVStateArgs.h"

class Task;

// Handed to a state-form task's function to report progress.
class StateNotifier
{
public:
    explicit StateNotifier(Task* task = nullptr);
    StateNotifier(const StateNotifier&) = default;
    StateNotifier& operator=(const StateNotifier&) = default;
    ~StateNotifier();

    void notifyState(HVStateArgs args);
    bool isFinished() const { return m_finished; }

private:
    Task* m_task = nullptr;
    bool m_finished = false;
};
