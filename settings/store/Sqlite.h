#pragma once
// A small RAII layer over the SQLite C API: one connection, prepared
// statements with bound values, and a scoped transaction.
//
// Error convention:
// - Every engine failure throws sql::Error (the engine's result code and
//   message). Callers that expect a failure catch it; everything else lets
//   it reach the routine's own handler, as a run-time error would.
// - Nothing that releases a resource throws: close(), the destructors and
//   Transaction's rollback swallow errors.
// - A query that finds no row is not an error: Statement::step() returns
//   false.
// - Reading a NULL column gives 0, 0.0, "" or an empty blob.
//
// Values are always bound, never spliced into the SQL text. Table and column
// names in SQL text come only from our own constants; checkedName() guards
// the few places that build names into a statement.
//
// Every connection runs with trusted_schema off and in defensive mode.
//
// Prepared statements are kept per connection: a statement's compiled form
// goes back to its connection when the Statement ends (reset, bindings
// cleared) and the next prepare() of the same text takes it again, so a
// query a screen runs once per row is compiled once. Two Statements of one
// text at the same time each have their own. close() finalizes them all.
// A connection and its statements belong to one thread.
//
// Flags (the yes/no columns) are stored as 0 and 1 and read as "not 0".
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <utility>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace sql {

namespace detail {
class StatementCache;
}

class Error : public std::runtime_error {
public:
    Error(int code, const QString& message);
    int code() const { return m_code; }              // primary SQLite result code
    QString message() const { return m_message; }
private:
    int m_code;
    QString m_message;
};

struct Null {};
// One value to bind, for the variadic helpers.
using Value = std::variant<Null, int, qint64, double, bool, QString, QByteArray>;

class Statement {
public:
    Statement() = default;
    Statement(Statement&& o) noexcept;
    Statement& operator=(Statement&& o) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement();

    bool isValid() const { return m_stmt != nullptr; }

    // Parameters count from 1; names include their prefix (":name").
    Statement& bind(int index, int v);
    Statement& bind(int index, qint64 v);
    Statement& bind(int index, double v);
    Statement& bind(int index, bool v) { return bind(index, v ? 1 : 0); }
    Statement& bind(int index, const QString& v);          // a null QString binds ""
    Statement& bind(int index, const char* v) { return bind(index, QString::fromUtf8(v)); }
    Statement& bind(int index, const QByteArray& v);       // blob
    Statement& bind(int index, Null);
    Statement& bind(int index, const Value& v);
    template <typename T>
    Statement& bind(const char* name, const T& v) { return bind(parameterIndex(name), v); }
    int parameterIndex(const char* name) const;             // throws when unknown
    int parameterCount() const;

    // Binds the values to parameters 1, 2, ...
    template <typename... Ts>
    Statement& bindAll(const Ts&... vs)
    {
        int i = 0;
        (bind(++i, vs), ...);
        return *this;
    }

    // Runs one step: true when a row is ready, false when done.
    bool step();
    // Steps to the end (for statements without rows).
    void run();
    // Back to the start, keeping the bindings.
    void reset();
    void clearBindings();

    int columnCount() const;
    QString columnName(int i) const;
    int columnIndex(const QString& name) const;  // case-insensitive; throws when unknown
    bool isNull(int i) const;
    int columnInt(int i) const;
    qint64 columnInt64(int i) const;
    double columnDouble(int i) const;
    bool columnBool(int i) const { return columnInt64(i) != 0; }
    QString columnText(int i) const;
    QByteArray columnBlob(int i) const;
    int columnInt(const QString& name) const { return columnInt(columnIndex(name)); }
    qint64 columnInt64(const QString& name) const { return columnInt64(columnIndex(name)); }
    double columnDouble(const QString& name) const { return columnDouble(columnIndex(name)); }
    bool columnBool(const QString& name) const { return columnBool(columnIndex(name)); }
    QString columnText(const QString& name) const { return columnText(columnIndex(name)); }
    bool isNull(const QString& name) const { return isNull(columnIndex(name)); }

private:
    friend class Database;
    Statement(sqlite3* db, sqlite3_stmt* stmt, std::shared_ptr<detail::StatementCache> cache, QByteArray key)
        : m_db(db), m_stmt(stmt), m_cache(std::move(cache)), m_key(std::move(key))
    {
    }
    void check(int rc) const;
    // Gives the compiled statement back to its connection's cache (or
    // finalizes it when the connection has gone).
    void release() noexcept;
    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_stmt = nullptr;
    std::shared_ptr<detail::StatementCache> m_cache;
    QByteArray m_key;  // the SQL text it was prepared from
};

class Database {
public:
    enum class Mode {
        ReadWrite,   // the file must exist
        Create,      // created when missing
        ReadOnly,
    };

    Database() = default;
    Database(Database&& o) noexcept;
    Database& operator=(Database&& o) noexcept;
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;
    ~Database();

    // Opens the file (closing whatever was open first). The path is taken
    // literally, never as a URI.
    void open(const QString& path, Mode mode = Mode::ReadWrite);
    // Closes; never throws, also when nothing is open.
    void close() noexcept;
    bool isOpen() const { return m_db != nullptr; }
    QString path() const { return m_path; }

    // Runs SQL text that needs no values (several statements allowed).
    void exec(const QString& sqlText);
    // Prepares, binds the values to ?1, ?2 ... and steps to the end.
    template <typename... Ts>
    void exec(const QString& sqlText, const Ts&... values)
    {
        Statement st = prepare(sqlText);
        st.bindAll(values...);
        st.run();
    }
    // Compiles sqlText, or takes its compiled form from this connection's
    // cache; the Statement starts reset with no values bound either way.
    Statement prepare(const QString& sqlText);
    // Compiled statements waiting in the cache (for tests).
    int cachedStatements() const;

    // First column of the first row; 0 or "" when there is no row.
    template <typename... Ts>
    qint64 scalarInt(const QString& sqlText, const Ts&... values)
    {
        Statement st = prepare(sqlText);
        st.bindAll(values...);
        return st.step() ? st.columnInt64(0) : 0;
    }
    template <typename... Ts>
    QString scalarText(const QString& sqlText, const Ts&... values)
    {
        Statement st = prepare(sqlText);
        st.bindAll(values...);
        return st.step() ? st.columnText(0) : QString();
    }

    // ATTACH with the file path bound as a value; the alias must be a plain
    // identifier.
    void attach(const QString& filePath, const QString& alias);
    void detach(const QString& alias) noexcept;

    // Rows changed by the last INSERT, UPDATE or DELETE.
    int changes() const;
    qint64 lastInsertRowId() const;
    // Text of the last engine error on this connection ("" when none).
    QString lastError() const;

    bool tableExists(const QString& table, const QString& schema = QStringLiteral("main"));
    // Column names of a table in declared order.
    QStringList columns(const QString& table, const QString& schema = QStringLiteral("main"));

    sqlite3* handle() const { return m_db; }

private:
    sqlite3* m_db = nullptr;
    QString m_path;
    std::shared_ptr<detail::StatementCache> m_cache;
};

// Returns name when it is a plain identifier (letters, digits, '_', not
// starting with a digit); throws sql::Error otherwise. Guards the places
// where a table or column name is built into SQL text.
const QString& checkedName(const QString& name);

// Begins on construction; rolls back on destruction unless committed.
class Transaction {
public:
    explicit Transaction(Database& db);
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    ~Transaction();
    void commit();
    void rollback() noexcept;
private:
    Database& m_db;
    bool m_open = false;
};

} // namespace sql
