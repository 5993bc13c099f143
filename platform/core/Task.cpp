/*
 * Runs a stored function, either one returning a pointer or one reporting states, and signals its
 * outcome. Exceptions are logged and swallowed, so a result is sent even when the function throws.
 */
#include "Task.h"

#include "StateNotifier.h"

#include <QDebug>

#include <exception>

namespace {

// A throwing task must not take its pool thread (and the process) down.
template <typename Fn> bool runGuarded(Fn&& fn)
{
    try {
        fn();
        // Needed beside std::exception because QVariantHelper throws its failures as QString.
        return true;
    } catch (const QString& text) {
        qWarning().noquote() << "background task failed:" << text;
    } catch (const std::exception& e) {
        qWarning().noquote() << "background task failed:" << e.what();
    } catch (...) {
        qWarning() << "background task failed with an unknown exception";
    }
    return false;
}

} // namespace

Task::Task(std::function<void*()> fn)
    : m_fn(new std::function<void*()>(std::move(fn)))
{
    // The thread pool deletes the task after run, so callers must not keep using the pointer.
    setAutoDelete(true);
}

Task::Task(std::function<HVStateArgs(StateNotifier*)> fn)
    : m_stateFn(new std::function<HVStateArgs(StateNotifier*)>(std::move(fn)))
    , m_notifier(new StateNotifier(this))
{
    qRegisterMetaType<HVStateArgs>("HVStateArgs");
    setAutoDelete(true);
}

Task::~Task()
{
    delete m_fn;
    delete m_stateFn;
    delete m_notifier;
}

void Task::run()
{
    if (m_stateFn) {
        HVStateArgs last;
        runGuarded([&] { last = (*m_stateFn)(m_notifier); });
        // Set here whatever the function returned; if it threw, the other fields go out with their
        // defaults.
        last.finished = true;
        m_notifier->notifyState(last);
    } else if (m_fn) {
        // Stays null when the function throws, so receivers must expect a null pointer.
        void* result = nullptr;
        runGuarded([&] { result = (*m_fn)(); });
        m_resultSignal.send(result);
    }
}
