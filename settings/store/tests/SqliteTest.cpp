/*
 * Exercises the SQLite wrapper on real files in a temporary folder: binding and reading values,
 * errors, transactions, attached files and the statement cache. Each SqliteTest case starts with a
 * new file that holds one empty table t. The cache tests follow a statement through its cycle:
 * prepare takes it out of the cache, the end of its Statement object puts it back, and closing the
 * connection empties the cache. The last test stands apart and checks that resetting the globals
 * also closes gdbData.
 */
#include "store/Database.h"
#include "store/Globals.h"
#include "store/Sqlite.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct SqliteTest : ::testing::Test {
    QTemporaryDir dir;
    // Declared after dir and so destroyed before it: the folder is removed only once the
    // connection object is gone.
    sql::Database db;
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        db.open(dir.filePath(QStringLiteral("t.dat")), sql::Database::Mode::Create);
        db.exec(QStringLiteral("CREATE TABLE t (a INTEGER, b TEXT, c REAL, d BLOB)"));
    }
};

TEST_F(SqliteTest, BindsEveryKindAndReadsNullAsZeroOrEmpty)
{
    auto ins = db.prepare(QStringLiteral("INSERT INTO t (a, b, c, d) VALUES (:a, :b, :c, :d)"));
    // 1 << 40 does not fit in 32 bits, the quotes in the text would break an SQL string built by
    // pasting, and the blob begins with a zero byte, which is why its length of 2 is given.
    ins.bind(":a", qint64(1) << 40).bind(":b", QStringLiteral("転送先 'x'")).bind(":c", 2.5)
        .bind(":d", QByteArray("\0\1", 2));
    ins.run();
    EXPECT_EQ(db.changes(), 1);
    db.exec(QStringLiteral("INSERT INTO t (a, b, c, d) VALUES (?1, ?2, ?3, ?4)"), sql::Null{}, sql::Null{},
            sql::Null{}, sql::Null{});

    auto q = db.prepare(QStringLiteral("SELECT a, b, c, d FROM t ORDER BY rowid"));
    ASSERT_TRUE(q.step());
    EXPECT_EQ(q.columnInt64(0), qint64(1) << 40);
    // Columns can also be read by name, and case does not matter: "B" finds b.
    EXPECT_EQ(q.columnText(QStringLiteral("B")), QStringLiteral("転送先 'x'"));
    EXPECT_DOUBLE_EQ(q.columnDouble(2), 2.5);
    EXPECT_EQ(q.columnBlob(3), QByteArray("\0\1", 2));
    ASSERT_TRUE(q.step());
    EXPECT_TRUE(q.isNull(0));
    EXPECT_EQ(q.columnInt(0), 0);
    EXPECT_EQ(q.columnText(1), QString(""));
    // Qt compares a null and an empty QString as equal, so the line above cannot tell them apart.
    // This one makes sure that NULL arrives as an empty string that is not null.
    EXPECT_FALSE(q.columnText(1).isNull());
    EXPECT_EQ(q.columnDouble(2), 0.0);
    EXPECT_TRUE(q.columnBlob(3).isEmpty());
    EXPECT_FALSE(q.step());
}

TEST_F(SqliteTest, ChangesCountsRowsAffected)
{
    for (int i = 1; i <= 5; ++i)
        db.exec(QStringLiteral("INSERT INTO t (a) VALUES (?1)"), i);
    db.exec(QStringLiteral("DELETE FROM t WHERE a > ?1"), 2);
    EXPECT_EQ(db.changes(), 3);
    // No row has a = 99. The count must drop to 0 and not stay at the 3 that the delete left
    // behind.
    db.exec(QStringLiteral("UPDATE t SET b = ?1 WHERE a = 99"), QStringLiteral("x"));
    EXPECT_EQ(db.changes(), 0);
}

TEST_F(SqliteTest, ErrorsThrowWithCodeAndMessage)
{
    try {
        db.exec(QStringLiteral("SELECT * FROM missing"));
        FAIL() << "no error";
    } catch (const sql::Error& e) {
        EXPECT_EQ(e.code(), 1);  // SQLITE_ERROR
        EXPECT_TRUE(e.message().contains(QStringLiteral("missing")));
    }
    // An unknown column or parameter name throws as well, so a misspelt name cannot pass as a
    // missing value.
    EXPECT_THROW(db.prepare(QStringLiteral("SELECT a FROM t")).columnIndex(QStringLiteral("zz")), sql::Error);
    EXPECT_THROW(db.prepare(QStringLiteral("SELECT ?1")).bind(":nope", 1), sql::Error);

    sql::Database other;
    // Opened without Mode::Create, a file that does not exist is an error and is not created, and
    // the object stays closed.
    EXPECT_THROW(other.open(dir.filePath(QStringLiteral("absent.dat"))), sql::Error);
    EXPECT_FALSE(other.isOpen());
    other.close();  // closing a closed database is harmless
}

TEST_F(SqliteTest, TransactionRollsBackUnlessCommitted)
{
    {
        // The block ends without commit(), so the destructor of tr has to undo the insert.
        sql::Transaction tr(db);
        db.exec(QStringLiteral("INSERT INTO t (a) VALUES (1)"));
    }
    EXPECT_EQ(db.scalarInt(QStringLiteral("SELECT COUNT(*) FROM t")), 0);
    // The second insert throws before commit() is reached. Unwinding destroys tr, which rolls back
    // the first insert before the handler is entered.
    try {
        sql::Transaction tr(db);
        db.exec(QStringLiteral("INSERT INTO t (a) VALUES (1)"));
        db.exec(QStringLiteral("INSERT INTO nowhere VALUES (1)"));
        tr.commit();
    } catch (const sql::Error&) {
    }
    EXPECT_EQ(db.scalarInt(QStringLiteral("SELECT COUNT(*) FROM t")), 0);
    {
        sql::Transaction tr(db);
        db.exec(QStringLiteral("INSERT INTO t (a) VALUES (2)"));
        // After the commit the destructor has nothing to undo, so this row outlives the block.
        tr.commit();
    }
    EXPECT_EQ(db.scalarInt(QStringLiteral("SELECT a FROM t")), 2);
}

TEST_F(SqliteTest, AttachTakesThePathAsAValue)
{
    // The folder name carries an apostrophe, double quotes and a semicolon followed by SQL. Pasted
    // into the ATTACH statement it would end the string early; bound as a value it is just a path.
    const QString odd = dir.filePath(QStringLiteral("it's a \"folder\"; DROP TABLE t"));
    ASSERT_TRUE(QDir().mkpath(odd));
    const QString file = odd + QStringLiteral("/Master.dat");
    {
        // Scoped so that this connection has ended before db attaches the same file.
        sql::Database m;
        m.open(file, sql::Database::Mode::Create);
        m.exec(QStringLiteral("CREATE TABLE m (x); INSERT INTO m VALUES (7)"));
    }
    db.attach(file, QStringLiteral("src"));
    EXPECT_EQ(db.scalarInt(QStringLiteral("SELECT x FROM src.m")), 7);
    EXPECT_TRUE(db.tableExists(QStringLiteral("M"), QStringLiteral("src")));
    db.detach(QStringLiteral("src"));
    EXPECT_TRUE(db.tableExists(QStringLiteral("t")));
    // A schema name has to be a plain name, unlike the path: this text throws, and the check below
    // finds t still there with its four columns.
    EXPECT_THROW(db.attach(file, QStringLiteral("x; DROP TABLE t")), sql::Error);
    EXPECT_EQ(db.columns(QStringLiteral("t")), (QStringList{"a", "b", "c", "d"}));
}

// Statements are compiled once per connection and text, and come back from
// the cache as a fresh prepare would give them.
TEST_F(SqliteTest, ReusedStatementsStartFreshAndFollowTheSchema)
{
    const QString ins = QStringLiteral("INSERT INTO t (a, b) VALUES (?1, ?2)");
    db.exec(ins, 1, QStringLiteral("x"));
    const int cached = db.cachedStatements();
    {
        // Reused: the values of its last use are gone.
        auto st = db.prepare(ins);
        EXPECT_EQ(db.cachedStatements(), cached - 1);
        // Only the first value is bound. If the "x" of the earlier run were still in place, b
        // would receive it and the count of rows with a NULL b would be 0, not 1.
        st.bind(1, 2);
        st.run();
    }
    EXPECT_EQ(db.cachedStatements(), cached);
    EXPECT_EQ(db.scalarInt(QStringLiteral("SELECT COUNT(*) FROM t WHERE a = 2 AND b IS NULL")), 1);

    // A text without values is kept too when it is one statement; one of
    // several statements runs them all and is not kept.
    const int before = db.cachedStatements();
    db.exec(QStringLiteral("UPDATE t SET c = 1.5 WHERE a = 1;"));
    db.exec(QStringLiteral("UPDATE t SET c = 1.5 WHERE a = 1;"));
    EXPECT_EQ(db.cachedStatements(), before + 1);
    db.exec(QStringLiteral("UPDATE t SET c = 3 WHERE a = 1; UPDATE t SET c = 4 WHERE a = 2"));
    EXPECT_EQ(db.cachedStatements(), before + 1);
    // Row 1 now has 3 and row 2 has 4, so a sum of 7 proves that both updates in the text ran.
    EXPECT_EQ(db.scalarInt(QStringLiteral("SELECT SUM(c) FROM t")), 7);

    // The same text twice at once: each has its own, as nested loops need.
    const QString all = QStringLiteral("SELECT a FROM t ORDER BY a");
    auto outer = db.prepare(all);
    QList<int> pairs;
    // Column a holds 1 and 2, so the pairs run from 1 * 10 + 1 = 11 to 22. With one shared
    // statement the inner loop would use up the rows of the outer one.
    while (outer.step()) {
        auto inner = db.prepare(all);
        while (inner.step())
            pairs << outer.columnInt(0) * 10 + inner.columnInt(0);
    }
    EXPECT_EQ(pairs, (QList<int>{11, 12, 21, 22}));

    // One left in the middle of its rows holds no lock once it ends.
    {
        auto half = db.prepare(all);
        ASSERT_TRUE(half.step());
    }
    // SQLite refuses to drop a table while a SELECT on the same connection is still unfinished, so
    // this passes only if half was reset when it ended.
    EXPECT_NO_THROW(db.exec(QStringLiteral("DROP TABLE t")));
    // A table made again with other columns: the cached text reads the new one.
    db.exec(QStringLiteral("CREATE TABLE t (z TEXT, a INTEGER)"));
    db.exec(QStringLiteral("INSERT INTO t (z, a) VALUES ('n', 5)"));
    auto again = db.prepare(all);
    ASSERT_TRUE(again.step());
    EXPECT_EQ(again.columnInt(0), 5);
}

// The cache keeps a bounded number of texts; the one used longest ago goes
// first, and a text that went is compiled again when it comes back.
TEST_F(SqliteTest, TheCacheKeepsAtMostItsCapacityAndTheEvictedTextsStillRun)
{
    db.exec(QStringLiteral("INSERT INTO t (a) VALUES (1)"));
    const auto text = [](int n) { return QStringLiteral("SELECT a + %1 FROM t").arg(n); };
    for (int n = 0; n < 130; ++n)
        EXPECT_EQ(db.scalarInt(text(n)), 1 + n);
    EXPECT_EQ(db.cachedStatements(), 128);
    // The 130 texts above exceed the capacity by two, so 0 and 1 have been pushed out and are
    // compiled again, while 129 and 64 are still held. The count stays at 128 either way.
    for (int n : {0, 1, 129, 64})
        EXPECT_EQ(db.scalarInt(text(n)), 1 + n) << n;
    EXPECT_EQ(db.cachedStatements(), 128);
}

TEST_F(SqliteTest, ReusedStatementsFollowAReattachedFileAndEndWithTheConnection)
{
    // Builds a file with a one-row table m and returns its path. The connection ends with the
    // call, and the files differ only in x.
    auto makeMaster = [&](const QString& name, int x) {
        sql::Database m;
        m.open(dir.filePath(name), sql::Database::Mode::Create);
        m.exec(QStringLiteral("CREATE TABLE m (x)"));
        m.exec(QStringLiteral("INSERT INTO m VALUES (?1)"), x);
        return dir.filePath(name);
    };
    const QString one = makeMaster(QStringLiteral("one.dat"), 1);
    const QString two = makeMaster(QStringLiteral("two.dat"), 2);
    const QString q = QStringLiteral("SELECT x FROM src.m");
    db.attach(one, QStringLiteral("src"));
    EXPECT_EQ(db.scalarInt(q), 1);
    db.detach(QStringLiteral("src"));
    db.attach(two, QStringLiteral("src"));
    // Both files have the same schema, so only the value tells them apart: a statement still tied
    // to the first file would give 1.
    EXPECT_EQ(db.scalarInt(q), 2);
    db.detach(QStringLiteral("src"));

    // A statement that outlives its connection finalizes itself; a reopened
    // connection starts with an empty cache.
    auto held = db.prepare(QStringLiteral("SELECT 1"));
    EXPECT_GT(db.cachedStatements(), 0);
    db.close();
    EXPECT_EQ(db.cachedStatements(), 0);
    // Ends the old statement after its connection has closed, which must work without that
    // connection.
    held = sql::Statement();
    db.open(two);
    EXPECT_EQ(db.cachedStatements(), 0);
    EXPECT_EQ(db.scalarInt(QStringLiteral("SELECT x FROM m")), 2);
}

TEST(GlobalsTest, ResetClosesTheWorkingDatabase)
{
    QTemporaryDir dir;
    gdbData.open(dir.filePath(QStringLiteral("w.dat")), sql::Database::Mode::Create);
    // gdbData is a global and outlives dir, so the reset has to let go of the file before the
    // folder is removed.
    gsbResetGlobals();
    EXPECT_FALSE(gdbData.isOpen());
}

} // namespace
