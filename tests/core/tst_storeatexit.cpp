// A store kept past the application object, as a tool or a test that never
// runs its event loop to the end keeps one: its rows are written by the time
// the application object is gone. Later, Qt has closed its database
// connections and the process tears down its statics, which a writer still at
// work would meet (every row refused, freed memory read). The file is held
// locked while the rows are queued and let go just before the application
// object goes, so that the writer is still at work then.

#include "DefaultPersistenceService.h"
#include "HVLoginInfo.h"
#include "HVMessage.h"
#include "HVPlatform.h"
#include "HVUser.h"
#include "IContextService.h"
#include "TestHome.h"

#include <QCoreApplication>

#include <sqlite3.h>

#include <cstdio>

namespace {

constexpr int kRows = 3000;

int storedRows(const QString& file)
{
    sqlite3* db = nullptr;
    int rows = -1;
    if (sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM hv_message", -1, &statement, nullptr) == SQLITE_OK
            && sqlite3_step(statement) == SQLITE_ROW)
            rows = sqlite3_column_int(statement, 0);
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return rows;
}

} // namespace

int main(int argc, char** argv)
{
    QString file;
    std::unique_ptr<TestHome> home;
    {
        QCoreApplication app(argc, argv);
        home = std::make_unique<TestHome>();
        IContextService* context = HVPlatform::instance()->getContextService();
        HVLoginInfo info;
        info.setID(QStringLiteral("u1"));
        context->OnSetLoginInfo(info);
        context->GetMySelf()->setOrgId(QStringLiteral("o1"));
        // Never released, as such owners leave it.
        auto* store = new DefaultPersistenceService;
        HVMessage first;
        first.setID(QStringLiteral("s0_m0"));
        first.setSessionId(QStringLiteral("s0"));
        first.setTime(1700000000000ull);
        store->SaveMessage(&first);
        store->waitForWrites();
        file = home->filePath(QStringLiteral("localdb/o1_u1_msg.db"));
        sqlite3* holder = nullptr;
        if (sqlite3_open(file.toUtf8().constData(), &holder) != SQLITE_OK
            || sqlite3_exec(holder, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) != SQLITE_OK) {
            std::printf("the file could not be held\n");
            return 2;
        }
        for (int i = 0; i < kRows; ++i) {
            HVMessage m;
            m.setID(QStringLiteral("s1_m%1").arg(i));
            m.setSessionId(QStringLiteral("s1"));
            m.setSenderId(QStringLiteral("u2"));
            m.setType(2);
            m.setTime(1700000000000ull + static_cast<quint64>(i));
            m.setBody(QStringLiteral("body %1").arg(i));
            store->SaveMessage(&m);
        }
        sqlite3_exec(holder, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(holder);
    }
    // The first row and those queued while the file was held.
    const int rows = storedRows(file) - 1;
    std::printf("%d of %d rows stored when the application object was gone\n", rows, kRows);
    return rows == kRows ? 0 : 1;
}
