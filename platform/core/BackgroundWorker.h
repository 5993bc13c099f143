#pragma once

#include "HVSignalPVOID.h"
#include "Task.h"

#include <QObject>
#include <QThreadPool>

#include <functional>

template <typename T> class HVSingletonHolder;

// Runs a function on the global thread pool and hands the pointer it returns
// to a slot on the receiver's own thread. The slot owns the result.
class BackgroundWorker
{
public:
    static BackgroundWorker* instance();

    void start(std::function<void*()> fn);

    template <typename Receiver>
    void start(std::function<void*()> fn, Receiver* receiver, void (Receiver::*slot)(void*))
    {
        auto* task = new Task(std::move(fn));
        // Connected before the start, so no result can be emitted unseen.
        QObject::connect(task->resultSignal(), &HVSignalPVOID::action, receiver, slot, Qt::AutoConnection);
        QThreadPool::globalInstance()->start(task, 0);
    }

    BackgroundWorker(const BackgroundWorker&) = delete;
    BackgroundWorker& operator=(const BackgroundWorker&) = delete;

private:
    friend class HVSingletonHolder<BackgroundWorker>;

    BackgroundWorker();
    ~BackgroundWorker();
    static BackgroundWorker* createInstance();
};
