#pragma once

#include <QThread>

#include <sqlite3.h>

#include <atomic>

// Tells a test when a connection of another thread waits on a busy database
// file: SQLite's busy wait sleeps through its file-system layer, which this
// wraps as the default for the connections opened while it lives. Those
// connections may outlive it: the wrapper itself stays for the process.
class BusyWaitWatch
{
public:
    BusyWaitWatch()
    {
        s_owner.store(QThread::currentThreadId());
        s_sleeps.store(0);
        static sqlite3_vfs* const base = sqlite3_vfs_find(nullptr);
        static sqlite3_vfs wrapper = [] {
            sqlite3_vfs copy = *base;
            copy.pNext = nullptr;
            copy.zName = "busy-wait-watch";
            copy.xSleep = [](sqlite3_vfs*, int microseconds) {
                if (QThread::currentThreadId() != s_owner.load())
                    s_sleeps.fetch_add(1);
                return base->xSleep(base, microseconds);
            };
            return copy;
        }();
        m_base = base;
        sqlite3_vfs_register(&wrapper, 1);
    }

    ~BusyWaitWatch()
    {
        // The plain layer is the default again; the wrapper stays known to
        // the connections opened on it.
        sqlite3_vfs_register(m_base, 1);
    }

    BusyWaitWatch(const BusyWaitWatch&) = delete;
    BusyWaitWatch& operator=(const BusyWaitWatch&) = delete;

    // Whether a thread other than the one that made the watch has waited on
    // a busy file since.
    bool otherThreadWaited() const { return s_sleeps.load() > 0; }

private:
    static inline std::atomic<Qt::HANDLE> s_owner { nullptr };
    static inline std::atomic<int> s_sleeps { 0 };
    sqlite3_vfs* m_base = nullptr;
};
