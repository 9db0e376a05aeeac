#include "sqliteHelper.h"

#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <limits>
#include <system_error>

#include "files/utf8_path.h"
#include "unicode.h"

namespace tarvo {

// Holds just the busy timeout, so changing that here changes the wait for every user of the shared
// object.
sqliteHelp sqlh;

// Compares names exactly, including case, and stops at the first match, so a second column of the
// same name can be reached by index but not from here.
const Value* RowMap::find(std::string_view column) const {
    for (std::size_t i = 0; i < values_.size(); ++i) {
        if ((*names_)[i] == column) return &values_[i];
    }
    return nullptr;
}

namespace {

// The close_v2 form tolerates a statement that is still alive: SQLite then puts off the real close
// until that statement is finalised.
struct ConnectionCloser {
    void operator()(sqlite3* db) const noexcept { sqlite3_close_v2(db); }
};
using Connection = std::unique_ptr<sqlite3, ConnectionCloser>;

struct StatementFinalizer {
    void operator()(sqlite3_stmt* stmt) const noexcept { sqlite3_finalize(stmt); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

/// Whether SQLite's file system says the path can be read and written; unknown counts as yes.
bool writable(const char* path) {
    sqlite3_vfs* vfs = sqlite3_vfs_find(nullptr);
    int yes = 1;
    if (vfs == nullptr || vfs->xAccess == nullptr || vfs->xAccess(vfs, path, SQLITE_ACCESS_READWRITE, &yes) != SQLITE_OK)
        return true;
    return yes != 0;
}

/// SQLite writes its journal beside the file: a folder that takes no new file fails a write
/// however writable my.db3 is, and then it is the folder that must change.
std::string folderNotWritable() {
    std::error_code ec;
    const auto here = std::filesystem::current_path(ec);
    const std::string shown = ec ? std::string(".") : tarvo::files::shown(here);
    return "当前目录不可写，无法保存快捷方式：" + unicode::shownSafely(shown);
}

/// A Chinese sentence for a failed call; SQLite's own words only where no plainer reason exists.
std::string reason(sqlite3* db, int rc) {
    const std::string file = dbName;
    const std::string detail = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    switch (rc & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED: {
        // The program's own wait; only tests shorten it.
        const auto wait = std::chrono::duration_cast<std::chrono::seconds>(sqliteHelp::defaultBusyTimeout).count();
        return "数据库文件 " + file + " 正被其他程序占用，等待" + std::to_string(wait) + "秒后仍未释放";
    }
    case SQLITE_NOTADB:
        return file + " 不是数据库文件";
    case SQLITE_CORRUPT:
        return "数据库文件 " + file + " 已损坏";
    case SQLITE_READONLY:
        if ((db && sqlite3_extended_errcode(db) == SQLITE_READONLY_DIRECTORY) || (writable(dbName) && !writable(".")))
            return folderNotWritable();
        return "数据库文件 " + file + " 是只读的，无法写入";
    case SQLITE_CANTOPEN:
        // A journal, or my.db3 itself, could not be made there.
        if (!writable(".")) return folderNotWritable();
        return "无法打开数据库文件 " + file + "（请检查它是否为普通文件，以及当前目录能否写入）";
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return "没有权限访问数据库文件 " + file;
    case SQLITE_FULL:
        return "磁盘已满，无法写入数据库文件 " + file;
    case SQLITE_IOERR:
        return "读写数据库文件 " + file + " 时出错（" + detail + "）";
    case SQLITE_NOMEM:
        return "内存不足，数据库操作未完成";
    case SQLITE_CONSTRAINT:
        return "数据不符合表的约束（" + detail + "）";
    default:
        return "数据库语句执行失败（" + detail + "）";
    }
}

Result<Connection> openDb(std::chrono::milliseconds busyTimeout) {
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(dbName, &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    Connection db(raw);  // a handle comes back even when opening fails, and must be closed too
    if (rc != SQLITE_OK) return failure(reason(db.get(), rc));
    // SQLite takes the wait as an int, so a longer one is capped at the largest int instead of
    // wrapping round to a negative number, which would switch waiting off.
    const auto ms = std::min<std::chrono::milliseconds::rep>(busyTimeout.count(), std::numeric_limits<int>::max());
    sqlite3_busy_timeout(db.get(), static_cast<int>(ms));
    return db;
}

// Decides whether the text after the first statement is empty in effect. "select 1; ;" passes,
// while "select 1; select 2" fails at the second s, and so does a comment placed after the
// semicolon.
bool onlyBlanksLeft(const char* tail, const char* end) {
    for (; tail < end; ++tail) {
        const char c = *tail;
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n' && c != ';') return false;
    }
    return true;
}

// Returns SQLite's own code for the caller to translate. Indexes start at 1, and an empty string
// is bound as empty text, distinct from null.
int bindOne(sqlite3_stmt* stmt, int index, const Value& value) {
    if (const auto* i = std::get_if<std::int64_t>(&value)) return sqlite3_bind_int64(stmt, index, *i);
    if (const auto* d = std::get_if<double>(&value)) return sqlite3_bind_double(stmt, index, *d);
    if (const auto* s = std::get_if<std::string>(&value)) {
        // The values outlive the statement's run, so SQLite need not copy them.
        return sqlite3_bind_text64(stmt, index, s->data(), s->size(), SQLITE_STATIC, SQLITE_UTF8);
    }
    return sqlite3_bind_null(stmt, index);
}

/// Binds every value; the statement must ask for exactly as many.
Result<void> bindAll(sqlite3* db, sqlite3_stmt* stmt, const Params& params) {
    const int wanted = sqlite3_bind_parameter_count(stmt);
    // SQLite treats an unbound parameter as null, so without this check a short list would quietly
    // write nulls instead of failing.
    if (static_cast<std::size_t>(wanted) != params.size()) {
        return failure("语句需要 " + std::to_string(wanted) + " 个值，却给了 " + std::to_string(params.size()) + " 个");
    }
    for (int i = 0; i < wanted; ++i) {
        const int rc = bindOne(stmt, i + 1, params[static_cast<std::size_t>(i)]);
        if (rc != SQLITE_OK) return failure(reason(db, rc));
    }
    return {};
}

Result<Statement> prepare(sqlite3* db, std::string_view sql) {
    if (sql.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
        return failure("语句过长");
    }
    sqlite3_stmt* raw = nullptr;
    const char* tail = nullptr;
    // The length is passed along, so sql need not end in a zero byte; it also means the tail has
    // to be measured against sql's own end.
    const int rc = sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &raw, &tail);
    Statement stmt(raw);
    if (rc != SQLITE_OK) return failure(reason(db, rc));
    // Blank or comment-only text compiles without an error but yields no statement, and stepping a
    // null one would be misuse.
    if (!stmt) return failure("没有要执行的语句");
    if (tail && !onlyBlanksLeft(tail, sql.data() + sql.size())) {
        return failure("一次只能执行一条语句");
    }
    return stmt;
}

/// A connection with one statement ready to run. The statement is finalised before the
/// connection closes, since members are destroyed in reverse order.
struct Prepared {
    Connection db;
    Statement stmt;
};

// The params must outlive the returned object's last step, since their text is bound by pointer.
// Every failure is wrapped again because the inner Results carry other types.
Result<Prepared> openAndPrepare(std::chrono::milliseconds busyTimeout, std::string_view sql, const Params& params) {
    auto db = openDb(busyTimeout);
    if (!db) return failure(db.error());
    auto stmt = prepare(db.value().get(), sql);
    if (!stmt) return failure(stmt.error());
    if (auto bound = bindAll(db.value().get(), stmt.value().get(), params); !bound) return failure(bound.error());
    return Prepared{std::move(db.value()), std::move(stmt.value())};
}

/// Steps a writing statement to its end (rows it returns are skipped); the final code.
int runToEnd(sqlite3_stmt* stmt) {
    // Starts as SQLITE_ROW to enter the loop. A write that returns rows, such as one with a
    // returning clause, is not complete until the stepping reaches SQLITE_DONE.
    int rc = SQLITE_ROW;
    while (rc == SQLITE_ROW) rc = sqlite3_step(stmt);
    return rc;
}

Value column(sqlite3_stmt* stmt, int i) {
    // The type is asked first, because the text and blob calls may convert the value and make a
    // later type answer meaningless.
    switch (sqlite3_column_type(stmt, i)) {
    case SQLITE_NULL:
        return std::monostate{};
    case SQLITE_INTEGER:
        return static_cast<std::int64_t>(sqlite3_column_int64(stmt, i));
    case SQLITE_FLOAT:
        return sqlite3_column_double(stmt, i);
    case SQLITE_BLOB: {
        // The pointer is fetched before the length, so that the length describes the same form of
        // the value. A zero-length blob comes back as a null pointer, hence the test below.
        const auto* bytes = static_cast<const char*>(sqlite3_column_blob(stmt, i));
        const int n = sqlite3_column_bytes(stmt, i);
        return bytes ? std::string(bytes, static_cast<std::size_t>(n)) : std::string();
    }
    default: {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
        const int n = sqlite3_column_bytes(stmt, i);
        return text ? std::string(text, static_cast<std::size_t>(n)) : std::string();
    }
    }
}

Row rowOf(sqlite3_stmt* stmt) {
    const int n = sqlite3_column_count(stmt);
    Row row;
    row.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) row.push_back(column(stmt, i));
    return row;
}

/// One statement that writes. In autocommit mode SQLite commits it as it completes and
/// rolls it back whole when it fails.
WriteResult write(std::chrono::milliseconds busyTimeout, std::string_view sql, const Params& params) {
    auto prepared = openAndPrepare(busyTimeout, sql, params);
    if (!prepared) return failure(prepared.error());
    sqlite3* db = prepared.value().db.get();
    const int rc = runToEnd(prepared.value().stmt.get());
    if (rc != SQLITE_DONE) return failure(reason(db, rc));
    // A bare "begin" finishes with SQLITE_DONE too, so the return code alone can't tell that a
    // transaction was left open.
    if (!sqlite3_get_autocommit(db)) {
        // A statement that opened a transaction would leave its work uncommitted; closing rolls it back.
        return failure("语句开启了事务，未提交的改动已撤销");
    }
    // Both figures belong to this call's own new connection, so an update that inserts nothing
    // reports a lastInsertId of 0, not one from an earlier call.
    return WriteInfo{sqlite3_changes(db), static_cast<std::int64_t>(sqlite3_last_insert_rowid(db))};
}

/// Steps a query, handing each row to onRow until it returns false.
template <class OnRow>
Result<void> query(sqlite3* db, sqlite3_stmt* stmt, OnRow onRow) {
    // A query without rows succeeds without calling onRow. Stopping early also counts as success
    // and leaves the statement part-way, for its owner to finalise.
    for (;;) {
        const int rc = sqlite3_step(stmt);
        if (rc == SQLITE_DONE) return {};
        if (rc != SQLITE_ROW) return failure(reason(db, rc));
        if (!onRow()) return {};
    }
}

/// Opens, prepares and binds a query, then hands its connection and statement to `use`.
template <class Use>
Result<void> withQuery(std::chrono::milliseconds busyTimeout, std::string_view sql, const Params& params, Use use) {
    auto prepared = openAndPrepare(busyTimeout, sql, params);
    if (!prepared) return failure(prepared.error());
    // The connection and statement last until `use` returns, so anything kept beyond that must be
    // copied; column() does this by building its own strings.
    return use(prepared.value().db.get(), prepared.value().stmt.get());
}

/// Rolls back on scope exit unless committed.
class Transaction {
public:
    explicit Transaction(sqlite3* db) : db_(db) {}
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    ~Transaction() {
        // The outcome is ignored because a destructor has nobody to report to; closing the
        // connection would discard the open work as well.
        if (open_) sqlite3_exec(db_, "rollback", nullptr, nullptr, nullptr);
    }
    /// Takes the write lock at once, waiting on another process's lock like any statement.
    int begin() {
        const int rc = sqlite3_exec(db_, "begin immediate", nullptr, nullptr, nullptr);
        // A begin that failed leaves open_ false, so no rollback is sent for a transaction that
        // never started.
        open_ = rc == SQLITE_OK;
        return rc;
    }
    int commit() {
        const int rc = sqlite3_exec(db_, "commit", nullptr, nullptr, nullptr);
        // After a failed commit open_ stays true, and the destructor then rolls back.
        if (rc == SQLITE_OK) open_ = false;
        return rc;
    }

private:
    sqlite3* db_;
    bool open_ = false;
};

}  // namespace

// This and the single insert, update, delete and drop methods share one path through write(); the
// kind of statement is not checked against the method's name.
WriteResult sqliteHelp::cretaTable(std::string_view sql, const Params& params) const { return write(busyTimeout_, sql, params); }

WriteResult sqliteHelp::insetSingleData(std::string_view sql, const Params& params) const {
    return write(busyTimeout_, sql, params);
}

WriteResult sqliteHelp::insetMultipleData(std::string_view sql, const std::vector<Params>& rows) const {
    auto db = openDb(busyTimeout_);
    if (!db) return failure(db.error());
    sqlite3* conn = db.value().get();
    // Declared after db, so it is destroyed first and its rollback still has an open connection to
    // run on.
    Transaction tx(conn);
    if (const int rc = tx.begin(); rc != SQLITE_OK) return failure(reason(conn, rc));
    WriteInfo info;
    {
        // Compiled once and run again for each set of values. An empty list still compiles it,
        // then commits nothing and reports zeros.
        auto stmt = prepare(conn, sql);
        if (!stmt) return failure(stmt.error());
        sqlite3_stmt* st = stmt.value().get();
        for (const auto& params : rows) {
            // A statement that has been stepped refuses new bindings until it is reset; on the
            // first round this has no effect.
            sqlite3_reset(st);
            if (auto bound = bindAll(conn, st, params); !bound) return failure(bound.error());
            if (const int rc = runToEnd(st); rc != SQLITE_DONE) return failure(reason(conn, rc));
            // SQLite reports the changes of the latest statement only, so they are summed: three
            // single-row inserts give 3.
            info.changes += sqlite3_changes(conn);
        }
    }  // the statement is finalised before the commit
    if (const int rc = tx.commit(); rc != SQLITE_OK) return failure(reason(conn, rc));
    info.lastInsertId = static_cast<std::int64_t>(sqlite3_last_insert_rowid(conn));
    return info;
}

Result<std::optional<Row>> sqliteHelp::selectSingleData(std::string_view sql, const Params& params) const {
    std::optional<Row> first;
    auto read = withQuery(busyTimeout_, sql, params, [&](sqlite3* db, sqlite3_stmt* stmt) {
        return query(db, stmt, [&] {
            first = rowOf(stmt);
            // Ends the query after one step, so later rows are never read. No row at all leaves
            // first empty, which is a success and not an error.
            return false;
        });
    });
    if (!read) return failure(read.error());
    return first;
}

Result<std::vector<Row>> sqliteHelp::selectAllData(std::string_view sql, const Params& params) const {
    std::vector<Row> rows;
    auto read = withQuery(busyTimeout_, sql, params, [&](sqlite3* db, sqlite3_stmt* stmt) {
        return query(db, stmt, [&] {
            rows.push_back(rowOf(stmt));
            return true;
        });
    });
    if (!read) return failure(read.error());
    return rows;
}

Result<std::vector<RowMap>> sqliteHelp::selectAllDataX(std::string_view sql, const Params& params) const {
    std::vector<RowMap> rows;
    // The return type is spelled out because the lambda returns both a Failure and a Result<void>,
    // which can't be deduced together.
    auto read = withQuery(busyTimeout_, sql, params, [&](sqlite3* db, sqlite3_stmt* stmt) -> Result<void> {
        // The column names once, shared by every row.
        auto names = std::make_shared<std::vector<std::string>>();
        const int n = sqlite3_column_count(stmt);
        for (int i = 0; i < n; ++i) {
            const char* name = sqlite3_column_name(stmt, i);
            // SQLite gives no name when it runs out of memory, and building a string from null
            // would be undefined.
            if (!name) return failure(reason(db, SQLITE_NOMEM));
            names->emplace_back(name);
        }
        std::shared_ptr<const std::vector<std::string>> shared = std::move(names);
        return query(db, stmt, [&] {
            rows.emplace_back(shared, rowOf(stmt));
            return true;
        });
    });
    if (!read) return failure(read.error());
    return rows;
}

WriteResult sqliteHelp::updateData(std::string_view sql, const Params& params) const { return write(busyTimeout_, sql, params); }

WriteResult sqliteHelp::deleteData(std::string_view sql, const Params& params) const { return write(busyTimeout_, sql, params); }

WriteResult sqliteHelp::deleteTable(std::string_view sql, const Params& params) const { return write(busyTimeout_, sql, params); }

}  // namespace tarvo
