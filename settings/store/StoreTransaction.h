#pragma once
// One transaction per routine that changes several rows. A routine called
// while a transaction is already open (a recompute sequence, a caller's own
// unit of work) joins it: SQLite has no nested BEGIN.
#include "store/Sqlite.h"

#include <sqlite3.h>

#include <optional>

namespace mk {

class JoinedTransaction {
public:
    explicit JoinedTransaction(sql::Database& db)
    {
        // A closed database is left to the first statement, which reports it.
        if (db.isOpen() && sqlite3_get_autocommit(db.handle()))
            m_own.emplace(db);
    }
    JoinedTransaction(const JoinedTransaction&) = delete;
    JoinedTransaction& operator=(const JoinedTransaction&) = delete;
    // Commits only a transaction this object began; a joined one is
    // committed by whoever began it.
    void commit()
    {
        if (m_own)
            m_own->commit();
    }

private:
    std::optional<sql::Transaction> m_own;
};

} // namespace mk
