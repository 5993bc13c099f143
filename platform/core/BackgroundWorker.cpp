/*
 * Hands functions to Qt's global thread pool at priority 0; the start defined here connects no
 * slot to the task's result, unlike the template in the header.
 */
#include "BackgroundWorker.h"

#include "HVSingletonHolder.h"

BackgroundWorker::BackgroundWorker() = default;

BackgroundWorker::~BackgroundWorker() = default;

BackgroundWorker* BackgroundWorker::createInstance()
{
    return new BackgroundWorker();
}

BackgroundWorker* BackgroundWorker::instance()
{
    return HVSingletonHolder<BackgroundWorker>::instance(&BackgroundWorker::createInstance);
}

void BackgroundWorker::start(std::function<void*()> fn)
{
    QThreadPool::globalInstance()->start(new Task(std::move(fn)), 0);
}
