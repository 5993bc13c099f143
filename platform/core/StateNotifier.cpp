/*
 * Passes state reports to the task's signal and remembers a finished one; without a task just the
 * flag changes.
 */
#include "StateNotifier.h"

#include "Task.h"

StateNotifier::StateNotifier(Task* task)
    : m_task(task)
{
}

StateNotifier::~StateNotifier()
{
    m_task = nullptr;
}

void StateNotifier::notifyState(HVStateArgs args)
{
    if (args.finished)
        m_finished = true;
    if (m_task)
        m_task->stateSignal()->send(args);
}
