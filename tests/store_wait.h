#pragma once
// For the tests of the store against other users of its file. Tests that hold a lock against the
// store need not sit out its full 5-second wait: the wait is the same code whatever its length.
#include <sqlite3.h>

#include <chrono>
#include <string>

#include "sqliteHelper.h"

namespace tarvo::testing {

inline constexpr std::chrono::milliseconds kShortBusyTimeout{300};

/// Shortens the shared store's wait on another process's lock for a scope, then puts it back.
class ShortBusyTimeout {
public:
    ShortBusyTimeout() : previous_(sqlh.busyTimeout()) { sqlh.setBusyTimeout(kShortBusyTimeout); }
    ~ShortBusyTimeout() { sqlh.setBusyTimeout(previous_); }
    ShortBusyTimeout(const ShortBusyTimeout&) = delete;
    ShortBusyTimeout& operator=(const ShortBusyTimeout&) = delete;

private:
    std::chrono::milliseconds previous_;
};

/// A second connection to ./my.db3, standing for another program using the file.
struct OtherConnection {
    sqlite3* db = nullptr;
    OtherConnection() { sqlite3_open(dbName, &db); }
    ~OtherConnection() { sqlite3_close(db); }
    OtherConnection(const OtherConnection&) = delete;
    OtherConnection& operator=(const OtherConnection&) = delete;
    int exec(const std::string& sql) { return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr); }
};

}  // namespace tarvo::testing
