/*
 * Wraps SQLite connections, statements and transactions. Database::prepare() takes a compiled
 * statement out of the connection's cache or compiles a new one; the Statement owns it until
 * release() gives it back under its SQL text or finalizes it. Database and Statements share the
 * cache through a shared_ptr, so a Statement that outlives the connection can still see that it
 * has closed. Transaction runs its BEGIN, COMMIT and ROLLBACK through Database::exec() and so uses
 * the same cache.
 */
#include "store/Sqlite.h"

#include <QHash>

#include <sqlite3.h>

#include <list>

namespace sql {

namespace detail {

// The compiled statements of one connection that no Statement holds, by
// their text. When it is full the one given back longest ago goes.
class StatementCache {
public:
    explicit StatementCache(sqlite3* db) : m_db(db) {}
    ~StatementCache() { clear(); }
    StatementCache(const StatementCache&) = delete;
    StatementCache& operator=(const StatementCache&) = delete;

    sqlite3* db() const { return m_db; }
    int size() const { return int(m_index.size()); }

    // The cached statement of that text, now the caller's; null when none.
    sqlite3_stmt* take(const QByteArray& text)
    {
        // The entry leaves both containers, so the caller is the only owner and two live
        // Statements never share one compiled form.
        const auto it = m_index.find(text);
        if (it == m_index.end())
            return nullptr;
        sqlite3_stmt* st = it.value()->second;
        m_order.erase(it.value());
        m_index.erase(it);
        return st;
    }

    // Takes a statement back, ready for its next use: reset, no values
    // bound. One of that text already waiting makes this one surplus.
    void give(const QByteArray& text, sqlite3_stmt* st) noexcept
    {
        if (!m_db || m_index.contains(text)) {
            sqlite3_finalize(st);
            return;
        }
        // The reset also ends a read that was left partway, as tableExists() does after its first
        // row. Without it a waiting statement could keep a lock on the database.
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
        m_order.emplace_front(text, st);
        m_index.insert(text, m_order.begin());
        // The 129th waiting statement pushes out the one at the back. Its index entry goes first,
        // while the list node still holds the key.
        if (m_order.size() > kCapacity) {
            m_index.remove(m_order.back().first);
            sqlite3_finalize(m_order.back().second);
            m_order.pop_back();
        }
    }

    void clear() noexcept
    {
        for (auto& e : m_order)
            sqlite3_finalize(e.second);
        m_order.clear();
        m_index.clear();
    }

    // The connection closes: nothing may come back to it any more.
    void disconnect() noexcept
    {
        clear();
        // With a null handle here, release() no longer matches its own m_db and give() finalizes
        // instead of storing.
        m_db = nullptr;
    }

private:
    // More than the distinct statements any screen runs, few enough that a
    // connection's compiled statements stay small.
    static constexpr size_t kCapacity = 128;
    sqlite3* m_db;
    std::list<std::pair<QByteArray, sqlite3_stmt*>> m_order;  // last given back first
    // Holding iterators works because a std::list iterator stays valid while other entries are
    // added or removed. Both containers must change together.
    QHash<QByteArray, std::list<std::pair<QByteArray, sqlite3_stmt*>>::iterator> m_index;
};

} // namespace detail

Error::Error(int code, const QString& message)
    : std::runtime_error(message.toStdString()), m_code(code), m_message(message)
{
}

namespace {

// The message belongs to the latest call on the connection, so call this before any other engine
// call. The mask keeps the primary code: 2067 (a unique constraint) becomes 19 (constraint).
[[noreturn]] void fail(sqlite3* db, int rc)
{
    const QString msg = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
    throw Error(rc & 0xff, msg);
}

// True when [p, end) holds only white space and semicolons.
bool isBlank(const char* p, const char* end)
{
    // A comment after the first statement does not count as blank, so exec() then takes its route
    // for several statements.
    for (; p && p < end; ++p)
        if (*p != ';' && *p != ' ' && *p != '\t' && *p != '\n' && *p != '\r')
            return false;
    return true;
}

// Compares with ASCII ranges, so letters of other scripts are refused too: "tbl_1" passes, "1tbl"
// and "a b" do not.
bool isPlainIdentifier(const QString& name)
{
    if (name.isEmpty())
        return false;
    for (int i = 0; i < name.size(); ++i) {
        const QChar c = name.at(i);
        const bool ok = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_'
            || (i > 0 && c >= u'0' && c <= u'9');
        if (!ok)
            return false;
    }
    return true;
}

} // namespace

const QString& checkedName(const QString& name)
{
    if (!isPlainIdentifier(name))
        throw Error(SQLITE_MISUSE, QStringLiteral("invalid name: %1").arg(name));
    return name;
}

// ---------------------------------------------------------------- Statement

Statement::Statement(Statement&& o) noexcept
    : m_db(std::exchange(o.m_db, nullptr)),
      m_stmt(std::exchange(o.m_stmt, nullptr)),
      m_cache(std::move(o.m_cache)),
      m_key(std::move(o.m_key))
{
}

Statement& Statement::operator=(Statement&& o) noexcept
{
    if (this != &o) {
        // The statement held so far must go back before its pointer and key are overwritten, or it
        // would leak.
        release();
        m_db = std::exchange(o.m_db, nullptr);
        m_stmt = std::exchange(o.m_stmt, nullptr);
        m_cache = std::move(o.m_cache);
        m_key = std::move(o.m_key);
    }
    return *this;
}

Statement::~Statement() { release(); }

void Statement::release() noexcept
{
    if (!m_stmt)
        return;
    // After close() the cache's handle is null while m_db here is not, so the statement is
    // finalized. That still works because sqlite3_close_v2 keeps the connection alive until its
    // last statement is gone.
    if (m_cache && m_cache->db() == m_db)
        m_cache->give(m_key, m_stmt);
    else
        sqlite3_finalize(m_stmt);
    m_stmt = nullptr;
    m_cache.reset();
}

void Statement::check(int rc) const
{
    if (rc != SQLITE_OK)
        fail(m_db, rc);
}

Statement& Statement::bind(int index, int v)
{
    check(sqlite3_bind_int(m_stmt, index, v));
    return *this;
}

Statement& Statement::bind(int index, qint64 v)
{
    check(sqlite3_bind_int64(m_stmt, index, v));
    return *this;
}

Statement& Statement::bind(int index, double v)
{
    check(sqlite3_bind_double(m_stmt, index, v));
    return *this;
}

Statement& Statement::bind(int index, const QString& v)
{
    const QByteArray u = v.toUtf8();
    // SQLITE_TRANSIENT makes the engine copy the bytes at once; u is destroyed on return, long
    // before the statement runs.
    check(sqlite3_bind_text(m_stmt, index, u.constData(), int(u.size()), SQLITE_TRANSIENT));
    return *this;
}

Statement& Statement::bind(int index, const QByteArray& v)
{
    // A zero-length blob must still be a blob, not NULL.
    check(sqlite3_bind_blob(m_stmt, index, v.isEmpty() ? "" : v.constData(), int(v.size()), SQLITE_TRANSIENT));
    return *this;
}

Statement& Statement::bind(int index, Null)
{
    check(sqlite3_bind_null(m_stmt, index));
    return *this;
}

Statement& Statement::bind(int index, const Value& v)
{
    // Each alternative of Value has an exact bind() overload, so the held type picks it and the
    // call does not come back here.
    std::visit([&](const auto& x) { bind(index, x); }, v);
    return *this;
}

int Statement::parameterIndex(const char* name) const
{
    // Parameters count from 1, so the engine uses 0 for a name it does not know.
    const int i = sqlite3_bind_parameter_index(m_stmt, name);
    if (i == 0)
        throw Error(SQLITE_RANGE, QStringLiteral("unknown parameter %1").arg(QString::fromUtf8(name)));
    return i;
}

int Statement::parameterCount() const { return sqlite3_bind_parameter_count(m_stmt); }

bool Statement::step()
{
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // sqlite3_step's own code is generic in older APIs; reset gives the real one.
    sqlite3_reset(m_stmt);
    fail(m_db, rc);
}

void Statement::run()
{
    // Rows are stepped over and dropped, so a statement that does return some still runs to its
    // end.
    while (step()) {
    }
}

// The result is ignored because sqlite3_reset only repeats the error of the last step, which
// step() has already thrown.
void Statement::reset() { sqlite3_reset(m_stmt); }

void Statement::clearBindings() { sqlite3_clear_bindings(m_stmt); }

int Statement::columnCount() const { return sqlite3_column_count(m_stmt); }

QString Statement::columnName(int i) const { return QString::fromUtf8(sqlite3_column_name(m_stmt, i)); }

// Searches the columns on each call, so a loop over many rows can look the index up once. With
// duplicate names the first column wins.
int Statement::columnIndex(const QString& name) const
{
    const int n = columnCount();
    for (int i = 0; i < n; ++i) {
        if (columnName(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    throw Error(SQLITE_RANGE, QStringLiteral("unknown column %1").arg(name));
}

bool Statement::isNull(int i) const { return sqlite3_column_type(m_stmt, i) == SQLITE_NULL; }

int Statement::columnInt(int i) const { return sqlite3_column_int(m_stmt, i); }

qint64 Statement::columnInt64(int i) const { return sqlite3_column_int64(m_stmt, i); }

double Statement::columnDouble(int i) const { return sqlite3_column_double(m_stmt, i); }

QString Statement::columnText(int i) const
{
    // The text is fetched before its length: this call may convert the value to UTF-8, and
    // sqlite3_column_bytes then counts the converted form. Passing the length keeps embedded zero
    // characters.
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, i));
    if (!p)
        return QStringLiteral("");
    return QString::fromUtf8(p, sqlite3_column_bytes(m_stmt, i));
}

QByteArray Statement::columnBlob(int i) const
{
    // SQLite gives a null pointer for a zero-length blob as well as for NULL, so both read as
    // empty; isNull() tells them apart.
    const void* p = sqlite3_column_blob(m_stmt, i);
    const int n = sqlite3_column_bytes(m_stmt, i);
    return p ? QByteArray(static_cast<const char*>(p), n) : QByteArray();
}

// ----------------------------------------------------------------- Database

Database::Database(Database&& o) noexcept
    : m_db(std::exchange(o.m_db, nullptr)), m_path(std::move(o.m_path)), m_cache(std::move(o.m_cache))
{
}

Database& Database::operator=(Database&& o) noexcept
{
    if (this != &o) {
        // Closes this object's own connection before taking over the other. Statements of the
        // moved connection stay usable, since they hold the handle and the cache and not the
        // Database.
        close();
        m_db = std::exchange(o.m_db, nullptr);
        m_path = std::move(o.m_path);
        m_cache = std::move(o.m_cache);
    }
    return *this;
}

Database::~Database() { close(); }

void Database::open(const QString& path, Mode mode)
{
    close();
    int flags = SQLITE_OPEN_FULLMUTEX;
    switch (mode) {
    case Mode::ReadWrite: flags |= SQLITE_OPEN_READWRITE; break;
    case Mode::Create: flags |= SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE; break;
    case Mode::ReadOnly: flags |= SQLITE_OPEN_READONLY; break;
    }
    sqlite3* db = nullptr;
    const QByteArray p = path.toUtf8();
    const int rc = sqlite3_open_v2(p.constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        const QString msg = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
        // A failed open usually still yields a handle, which must be closed. The message is copied
        // first because it lives in that handle.
        sqlite3_close_v2(db);
        throw Error(rc & 0xff, msg);
    }
    // Keeps the codes returned by later calls to primary ones, the form Error::code() promises.
    sqlite3_extended_result_codes(db, 0);
    // Files may come from outside (project files): nothing stored in a
    // schema may call functions with side effects, and no statement may
    // corrupt the file deliberately.
    sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    // Another connection may briefly hold a lock (a screen's own handle).
    sqlite3_busy_timeout(db, 2000);
    // The members are set only after the open has succeeded, so a failed open() leaves the object
    // closed. m_db and m_cache are set together, and exec() and prepare() rely on that when they
    // use m_cache after testing m_db.
    m_db = db;
    m_path = path;
    m_cache = std::make_shared<detail::StatementCache>(db);
}

void Database::close() noexcept
{
    // The cached statements go first, so the file is really closed here
    // (a Statement still held finalizes itself when it ends).
    if (m_cache) {
        m_cache->disconnect();
        m_cache.reset();
    }
    if (m_db) {
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
    m_path.clear();
}

void Database::exec(const QString& sqlText)
{
    if (!m_db)
        throw Error(SQLITE_MISUSE, QStringLiteral("database not open"));
    // One statement is kept like any other; a text of several runs as the
    // engine splits it.
    QByteArray u = sqlText.toUtf8();
    if (sqlite3_stmt* cached = m_cache->take(u)) {
        // The temporary Statement gives the compiled form back at the end of this line, also when
        // run() throws.
        Statement(m_db, cached, m_cache, std::move(u)).run();
        return;
    }
    sqlite3_stmt* st = nullptr;
    const char* tail = nullptr;
    const int prc = sqlite3_prepare_v3(m_db, u.constData(), int(u.size()), SQLITE_PREPARE_PERSISTENT, &st, &tail);
    if (prc != SQLITE_OK)
        fail(m_db, prc);
    // "COMMIT;" leaves an empty tail and runs here. "BEGIN; COMMIT" leaves a second statement, and
    // text holding only comments gives a null st; both go on to sqlite3_exec.
    if (st && isBlank(tail, u.constData() + u.size())) {
        Statement(m_db, st, m_cache, std::move(u)).run();
        return;
    }
    // The first statement was compiled but not run, so handing the whole text to sqlite3_exec does
    // not run it twice.
    sqlite3_finalize(st);
    char* err = nullptr;
    const int rc = sqlite3_exec(m_db, u.constData(), nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        // The engine allocated err, so the text is copied before sqlite3_free releases it.
        const QString msg = err ? QString::fromUtf8(err) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_free(err);
        throw Error(rc & 0xff, msg);
    }
}

Statement Database::prepare(const QString& sqlText)
{
    if (!m_db)
        throw Error(SQLITE_MISUSE, QStringLiteral("database not open"));
    QByteArray u = sqlText.toUtf8();
    if (sqlite3_stmt* cached = m_cache->take(u))
        return Statement(m_db, cached, m_cache, std::move(u));
    sqlite3_stmt* st = nullptr;
    // Kept for reuse: the engine may keep its plan longer than a one-off.
    const int rc = sqlite3_prepare_v3(m_db, u.constData(), int(u.size()), SQLITE_PREPARE_PERSISTENT, &st, nullptr);
    if (rc != SQLITE_OK)
        fail(m_db, rc);
    // Text with only white space or comments compiles without an error but yields no statement.
    if (!st)
        throw Error(SQLITE_MISUSE, QStringLiteral("empty statement"));
    return Statement(m_db, st, m_cache, std::move(u));
}

int Database::cachedStatements() const { return m_cache ? m_cache->size() : 0; }

void Database::attach(const QString& filePath, const QString& alias)
{
    // The extra argument selects the exec() overload that binds values, so quotes in a path need
    // no escaping.
    exec(QStringLiteral("ATTACH DATABASE ?1 AS ") + checkedName(alias), filePath);
}

void Database::detach(const QString& alias) noexcept
{
    // Both a refused alias and an engine error, such as a schema that is not attached, end here,
    // so cleanup code can call this without a handler.
    try {
        exec(QStringLiteral("DETACH DATABASE ") + checkedName(alias));
    } catch (const Error&) {
    }
}

int Database::changes() const { return m_db ? sqlite3_changes(m_db) : 0; }

qint64 Database::lastInsertRowId() const { return m_db ? sqlite3_last_insert_rowid(m_db) : 0; }

QString Database::lastError() const
{
    // A closed database also reports no error.
    if (!m_db || sqlite3_errcode(m_db) == SQLITE_OK)
        return {};
    return QString::fromUtf8(sqlite3_errmsg(m_db));
}

bool Database::tableExists(const QString& table, const QString& schema)
{
    // NOCASE follows SQLite's own matching of table names. Views do not count, and a schema that
    // is not attached throws from prepare().
    Statement st = prepare(QStringLiteral("SELECT 1 FROM ") + checkedName(schema)
                           + QStringLiteral(".sqlite_schema WHERE type = 'table' AND name = ?1 COLLATE NOCASE"));
    st.bind(1, table);
    return st.step();
}

QStringList Database::columns(const QString& table, const QString& schema)
{
    Statement st = prepare(QStringLiteral("SELECT name FROM pragma_table_info(?1, ?2) ORDER BY cid"));
    st.bindAll(table, schema);
    QStringList out;
    while (st.step())
        out << st.columnText(0);
    return out;
}

// -------------------------------------------------------------- Transaction

Transaction::Transaction(Database& db) : m_db(db)
{
    // SQLite does not nest BEGIN, so a second Transaction on the same connection throws here. The
    // destructor does not run then, and the outer transaction stays as it was.
    m_db.exec(QStringLiteral("BEGIN"));
    m_open = true;
}

Transaction::~Transaction() { rollback(); }

void Transaction::commit()
{
    if (!m_open)
        return;
    // If COMMIT throws, for instance on a busy database, m_open stays true and the destructor
    // still rolls back.
    m_db.exec(QStringLiteral("COMMIT"));
    m_open = false;
}

void Transaction::rollback() noexcept
{
    if (!m_open)
        return;
    // Cleared first so that the rollback is tried only once. Some engine errors have already ended
    // the transaction, and ROLLBACK then fails with an error that can be ignored.
    m_open = false;
    try {
        m_db.exec(QStringLiteral("ROLLBACK"));
    } catch (const Error&) {
    }
}

} // namespace sql
