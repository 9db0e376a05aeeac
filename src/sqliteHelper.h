#pragma once
// The shortcut store: a stateless helper over the SQLite file my.db3 in the working directory.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "result.h"

namespace tarvo {

/// The database file, relative to the working directory.
inline constexpr const char* dbName = "my.db3";

/// One stored value: null, integer, real or text (a blob comes back as its bytes, like text).
using Value = std::variant<std::monostate, std::int64_t, double, std::string>;
/// The values bound to a statement's parameters, in order.
using Params = std::vector<Value>;
/// One row as a plain sequence of values, in result-column order.
using Row = std::vector<Value>;

/// One row as a map from the result's column names to its values, kept in result-column order.
class RowMap {
public:
    RowMap(std::shared_ptr<const std::vector<std::string>> names, Row values)
        : names_(std::move(names)), values_(std::move(values)) {}

    std::size_t size() const { return values_.size(); }
    const std::string& name(std::size_t i) const { return (*names_)[i]; }
    const Value& value(std::size_t i) const { return values_[i]; }
    /// The value of the first column with this name; nullptr when the result has none.
    const Value* find(std::string_view column) const;

private:
    std::shared_ptr<const std::vector<std::string>> names_;  // shared by all rows of one result
    Row values_;
};

/// What a writing statement did.
struct WriteInfo {
    std::int64_t changes = 0;       // rows inserted, changed or deleted
    std::int64_t lastInsertId = 0;  // id of the last row inserted by this call, 0 if none
};

using WriteResult = Result<WriteInfo>;

/// Runs one statement per call on my.db3: opens a connection (waiting up to 5 seconds on a
/// lock another process holds), binds every value, commits what it wrote and closes on every
/// path. Values are only ever bound, never placed into statement text.
class sqliteHelp {
public:
    /// How long a call waits on another process's lock before it fails: 5 seconds, which the
    /// failure's message states; only tests shorten it, so as not to sit out the full wait.
    static constexpr std::chrono::milliseconds defaultBusyTimeout{5000};
    std::chrono::milliseconds busyTimeout() const { return busyTimeout_; }
    void setBusyTimeout(std::chrono::milliseconds wait) { busyTimeout_ = wait; }

    /// Runs a table-making statement.
    WriteResult cretaTable(std::string_view sql, const Params& params = {}) const;
    WriteResult insetSingleData(std::string_view sql, const Params& params = {}) const;
    /// Runs one insert statement once per set of values, all in one transaction: every row or none.
    /// Part of the store's named interface; the screens do not call it.
    WriteResult insetMultipleData(std::string_view sql, const std::vector<Params>& rows) const;
    /// The first row, or nullopt when the query yields none.
    /// Part of the store's named interface; the screens do not call it.
    Result<std::optional<Row>> selectSingleData(std::string_view sql, const Params& params = {}) const;
    /// All rows as plain rows. Part of the store's named interface; the screens do not call it.
    Result<std::vector<Row>> selectAllData(std::string_view sql, const Params& params = {}) const;
    /// All rows as row maps, in the order the database yields them.
    Result<std::vector<RowMap>> selectAllDataX(std::string_view sql, const Params& params = {}) const;
    WriteResult updateData(std::string_view sql, const Params& params = {}) const;
    WriteResult deleteData(std::string_view sql, const Params& params = {}) const;
    /// Runs a table-dropping statement. Part of the store's named interface; the screens do not call it.
    WriteResult deleteTable(std::string_view sql, const Params& params = {}) const;

private:
    std::chrono::milliseconds busyTimeout_ = defaultBusyTimeout;
};

/// The one shared store helper. Only the screen module hands it on: the shortcut steps are given
/// the store they use.
extern sqliteHelp sqlh;

}  // namespace tarvo
