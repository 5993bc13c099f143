#pragma once

#include "IDataPersitenceService.h"

#include <QtGlobal>

// Holds a write batch of the store on this thread for its scope.
class PersistenceWriteBatch
{
public:
    explicit PersistenceWriteBatch(IDataPersitenceService* store)
        : m_store(store)
    {
        if (m_store)
            m_store->BeginWriteBatch();
    }
    ~PersistenceWriteBatch()
    {
        if (m_store)
            m_store->EndWriteBatch();
    }
    Q_DISABLE_COPY(PersistenceWriteBatch)

private:
    IDataPersitenceService* m_store;
};
