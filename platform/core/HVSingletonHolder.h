/*
 * Creates the object under an atomic state that moves from requested to in progress to finished.
 * The thread that wins the exchange runs initialise, while the others yield and check again until
 * the state is finished.
 */
#pragma once

#include <QThread>

#include <atomic>

// Call-once creation of a process-wide object: the first instance() call
// runs the creation function, concurrent first callers wait for it, and the
// object is deleted at process exit.
template <typename T> class HVSingletonHolder
{
public:
    using CreateFn = T* (*)();

    // The creation function must not call instance() for the same T: the state would still be in
    // progress and the loop would never end.
    static T* instance(CreateFn create)
    {
        s_create.store(create, std::memory_order_release);
        for (;;) {
            int state = s_once.load(std::memory_order_acquire);
            if (state == kFinished)
                break;
            if (state == kRequested && s_once.compare_exchange_strong(state, kInProgress)) {
                initialise();
                // Stored after the object pointer, so a thread that sees finished also sees the
                // object.
                s_once.store(kFinished, std::memory_order_release);
                break;
            }
            QThread::yieldCurrentThread();
        }
        return s_instance.load(std::memory_order_acquire);
    }

private:
    enum
    {
        kRequested = 0,
        kInProgress = 1,
        kFinished = 2
    };

    struct Guard
    {
        Guard() { ready = true; }
        ~Guard()
        {
            delete s_instance.exchange(nullptr);
            s_create.store(nullptr);
        }
        bool ready = false;
    };

    static void initialise()
    {
        // Built on the first run and destroyed at process exit, which is what deletes the object.
        static Guard guard;
        if (guard.ready) {
            if (CreateFn create = s_create.load(std::memory_order_acquire))
                s_instance.store(create(), std::memory_order_release);
        }
    }

    static inline std::atomic<CreateFn> s_create { nullptr };
    static inline std::atomic<int> s_once { kRequested };
    static inline std::atomic<T*> s_instance { nullptr };
};
