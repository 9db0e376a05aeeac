/*
 * Runs the shared store object sqlh against a real my.db3, from creating the table to competing
 * with another connection for the file. The fixture gives each test an empty working directory and
 * a short lock wait, and undoes both afterwards, since sqlh outlives the tests. Most data goes in
 * through add(), which leaves the id null so that SQLite numbers the rows from 1; many expected
 * values rely on that numbering. Calls report failure through ok() and error(), so value() is
 * meant to be read only after success.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "scratch.h"
#include "sqliteHelper.h"
#include "store_wait.h"

namespace tarvo {
namespace {

namespace fs = std::filesystem;
using testing::OtherConnection;

// INTEGER PRIMARY KEY makes id the row's own number in SQLite: a null id is replaced by one more
// than the largest in use.
constexpr const char* kCreate =
    "create table if not exists urllist (id INTEGER PRIMARY KEY, urlname TEXT, urlpath TEXT, urlbak TEXT, urlspare TEXT)";
// The values are positional and all five are needed; an empty Value{} stands for null.
constexpr const char* kInsert = "insert into urllist values (?, ?, ?, ?, ?)";
// urlspare is left out on purpose of the row map test, which looks it up and expects no such
// column.
constexpr const char* kList = "select id,urlname,urlpath,urlbak from urllist";

/// Each test runs in its own empty working directory, since the store always uses ./my.db3.
class Store : public ::testing::Test {
protected:
    // Built before the test body and, being declared first, destroyed last, so the directory is
    // still current while shortWait restores the old timeout.
    testing::ScratchWorkingDir dir;
    testing::ShortBusyTimeout shortWait;

    // Returns the new row's id, or -1 once a failure is recorded. EXPECT is used because ASSERT
    // returns without a value and would not compile in a function that returns one.
    static std::int64_t add(const std::string& name, const std::string& path) {
        const auto added = sqlh.insetSingleData(kInsert, {Value{}, name, path, Value{}, Value{}});
        EXPECT_TRUE(added.ok()) << added.error();
        return added.ok() ? added.value().lastInsertId : -1;
    }
};

// Binary mode keeps line ends as they are, so the result can be compared byte for byte. A file
// that cannot be opened gives an empty string.
std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST_F(Store, FirstQueryInAnEmptyDirectoryMakesTheFileAndFailsForWantOfTheTable) {
    const auto listed = sqlh.selectAllDataX(kList);
    ASSERT_FALSE(listed.ok());
    EXPECT_NE(listed.error().find("no such table: urllist"), std::string::npos) << listed.error();
    // Opening the database creates the file even though the query then fails.
    EXPECT_TRUE(fs::exists(dbName));
}

TEST_F(Store, RowMapsKeepColumnNamesOrderAndTypes) {
    ASSERT_TRUE(sqlh.cretaTable(kCreate).ok());
    EXPECT_EQ(add("百度", "https://baidu.com"), 1);
    EXPECT_EQ(add("", ""), 2);

    const auto listed = sqlh.selectAllDataX(kList);
    ASSERT_TRUE(listed.ok()) << listed.error();
    const auto& rows = listed.value();
    ASSERT_EQ(rows.size(), 2u);
    const std::vector<std::string> columns{"id", "urlname", "urlpath", "urlbak"};
    // Checked before the loop, which indexes the row by the expected column count.
    ASSERT_EQ(rows[0].size(), columns.size());
    for (std::size_t i = 0; i < columns.size(); ++i) EXPECT_EQ(rows[0].name(i), columns[i]);
    EXPECT_EQ(rows[0].value(0), Value{std::int64_t{1}});
    EXPECT_EQ(rows[0].value(1), Value{std::string("百度")});
    EXPECT_EQ(*rows[0].find("urlpath"), Value{std::string("https://baidu.com")});
    // find() returns a pointer, so two kinds of absence stay apart: a selected column holding null
    // points to a monostate, while a column not selected gives a null pointer.
    EXPECT_TRUE(std::holds_alternative<std::monostate>(*rows[0].find("urlbak")));
    EXPECT_EQ(rows[0].find("urlspare"), nullptr);  // not selected
    // Empty text stays text, not null.
    EXPECT_EQ(*rows[1].find("urlname"), Value{std::string()});

    // The query's own labels key the map.
    const auto labelled = sqlh.selectAllDataX("select urlname as n, id + 1 from urllist where id = ?", {std::int64_t{2}});
    ASSERT_TRUE(labelled.ok()) << labelled.error();
    ASSERT_EQ(labelled.value().size(), 1u);
    EXPECT_EQ(labelled.value()[0].name(0), "n");
    EXPECT_EQ(labelled.value()[0].name(1), "id + 1");
    // The parameter 2 picks the second row, so id + 1 is 3. An expression without an alias is
    // found under its own text.
    EXPECT_EQ(*labelled.value()[0].find("id + 1"), Value{std::int64_t{3}});

    const auto none = sqlh.selectAllDataX("select * from urllist where id > 10");
    // No matching row is a success with an empty list, not an error.
    ASSERT_TRUE(none.ok());
    EXPECT_TRUE(none.value().empty());
}

TEST_F(Store, PlainRowQueries) {
    ASSERT_TRUE(sqlh.cretaTable(kCreate).ok());
    add("a", "1");
    add("b", "2");
    // Two rows match but only the first is returned; the descending order makes that b with id 2.
    const auto first = sqlh.selectSingleData("select urlname, id from urllist order by id desc");
    ASSERT_TRUE(first.ok()) << first.error();
    ASSERT_TRUE(first.value().has_value());
    EXPECT_EQ(*first.value(), (Row{std::string("b"), std::int64_t{2}}));

    const auto nothing = sqlh.selectSingleData("select id from urllist where urlname = ?", {std::string("zz")});
    // Two layers: the call succeeds, and the optional inside is empty because no row matched.
    ASSERT_TRUE(nothing.ok());
    EXPECT_FALSE(nothing.value().has_value());

    const auto all = sqlh.selectAllData("select id, urlpath from urllist");
    ASSERT_TRUE(all.ok());
    EXPECT_EQ(all.value(), (std::vector<Row>{{std::int64_t{1}, std::string("1")}, {std::int64_t{2}, std::string("2")}}));
}

TEST_F(Store, TypedTextIsStoredExactly) {
    ASSERT_TRUE(sqlh.cretaTable(kCreate).ok());
    // Quotes, separators, placeholders and SQL would change the statement if text were pasted into
    // it; bound as values they stay data. The last entry gives its length, 3 + 1 + 6 = 10, because
    // a string built from a bare literal would end at the zero byte.
    const std::string texts[] = {
        "it's",
        "\"quoted\"",
        "a;b;c",
        "x'); drop table urllist; --",
        "' or '1'='1",
        "select * from urllist",
        "?1 :name @p $v",
        "C:\\Program Files\\app.exe",
        "  blanks kept  ",
        "全角：引号“”；分号",
        std::string("nul\0inside", 10),
    };
    for (const auto& text : texts) {
        const auto id = add(text, text);
        // Looked up by id, so the typed text takes no part in finding its own row. After a failed
        // add() the id is -1, which matches nothing.
        const auto back = sqlh.selectSingleData("select urlname, urlpath from urllist where id = ?", {id});
        ASSERT_TRUE(back.ok()) << back.error();
        ASSERT_TRUE(back.value().has_value()) << text;
        EXPECT_EQ(*back.value(), (Row{text, text}));
    }
    const auto count = sqlh.selectSingleData("select count(*) from urllist");
    // One row for each text shows that no entry removed rows or added extra ones.
    EXPECT_EQ((*count.value())[0], Value{static_cast<std::int64_t>(std::size(texts))});
}

// SQLite applies the column's integer affinity to text compared with id. "03", " 3 ", "3.0" and
// "3e0" all become 3; "3.5" becomes a number equal to no id; "abc", "0x3", "3abc" and the
// full-width digit stay text, which never equals an integer.
TEST_F(Store, IdBoundAsTypedTextSelectsByNumericValue) {
    struct Case {
        const char* typed;
        bool selectsThree;
    };
    const Case cases[] = {
        {"3", true},    {"03", true},   {"+3", true},  {" 3 ", true}, {"3.0", true},  {"3e0", true},
        {"3.5", false}, {"abc", false}, {"", false},   {"0x3", false}, {"３", false}, {"3abc", false},
    };
    for (const auto& c : cases) {
        // The brackets make blanks and the empty string visible in a failure message.
        SCOPED_TRACE(std::string("typed: [") + c.typed + "]");
        // A new table for each case restarts the numbering, so the rows again have ids 1 to 4.
        ASSERT_TRUE(sqlh.deleteTable("drop table if exists urllist").ok());
        ASSERT_TRUE(sqlh.cretaTable(kCreate).ok());
        for (int i = 1; i <= 4; ++i) add("n" + std::to_string(i), "p");

        const auto changed =
            sqlh.updateData("update urllist set urlname = ?, urlpath = ? where id = ?", {"new", "", c.typed});
        ASSERT_TRUE(changed.ok()) << changed.error();
        // Matching nothing is a successful call with 0 changes, so a caller has to look at the
        // count to tell whether a row was found.
        EXPECT_EQ(changed.value().changes, c.selectsThree ? 1 : 0);
        const auto names = sqlh.selectAllData("select urlname from urllist order by id");
        const std::vector<Row> expectedNames{{std::string("n1")},
                                             {std::string("n2")},
                                             {std::string(c.selectsThree ? "new" : "n3")},
                                             {std::string("n4")}};
        EXPECT_EQ(names.value(), expectedNames);

        // The update left the ids alone, so the same typed text must select the same row again: 4
        // rows become 3, or stay 4.
        const auto deleted = sqlh.deleteData("delete from urllist where id = ?", {c.typed});
        ASSERT_TRUE(deleted.ok()) << deleted.error();
        EXPECT_EQ(deleted.value().changes, c.selectsThree ? 1 : 0);
        const auto left = sqlh.selectSingleData("select count(*) from urllist");
        EXPECT_EQ((*left.value())[0], Value{std::int64_t{c.selectsThree ? 3 : 4}});
    }
}

TEST_F(Store, ManyRowsGoInTogetherOrNotAtAll) {
    ASSERT_TRUE(sqlh.cretaTable(kCreate).ok());
    std::vector<Params> rows;
    for (int i = 0; i < 50; ++i) rows.push_back({Value{}, "n" + std::to_string(i), "p", Value{}, Value{}});
    const auto added = sqlh.insetMultipleData(kInsert, rows);
    ASSERT_TRUE(added.ok()) << added.error();
    // The count covers the whole batch, not just its last row; ids run from 1, so the last one is
    // also 50.
    EXPECT_EQ(added.value().changes, 50);
    EXPECT_EQ(added.value().lastInsertId, 50);

    // The third row repeats an id: the two before it must not stay behind.
    const std::vector<Params> clash{{std::int64_t{100}, "a", "", Value{}, Value{}},
                                    {std::int64_t{101}, "b", "", Value{}, Value{}},
                                    {std::int64_t{1}, "c", "", Value{}, Value{}}};
    // Ids 100 and 101 are free and 1 is taken, so the failure comes only after two rows have gone
    // in. The count of 50 below shows that both were rolled back.
    const auto refused = sqlh.insetMultipleData(kInsert, clash);
    EXPECT_FALSE(refused.ok());
    EXPECT_NE(refused.error().find("约束"), std::string::npos) << refused.error();
    EXPECT_EQ((*sqlh.selectSingleData("select count(*) from urllist").value())[0], Value{std::int64_t{50}});
}

TEST_F(Store, MisuseIsRefusedBeforeAnythingRuns) {
    ASSERT_TRUE(sqlh.cretaTable(kCreate).ok());
    // Two values for five placeholders. SQLite itself would treat unbound placeholders as null, so
    // the count has to be checked to avoid storing a half-empty row.
    const auto tooFew = sqlh.insetSingleData(kInsert, {Value{}, "only two"});
    EXPECT_FALSE(tooFew.ok());
    EXPECT_NE(tooFew.error().find("语句需要 5 个值"), std::string::npos) << tooFew.error();

    // A second statement in the text makes the whole call fail, rather than being dropped
    // silently.
    const auto two = sqlh.deleteData("delete from urllist; drop table urllist");
    EXPECT_FALSE(two.ok());
    EXPECT_TRUE(sqlh.selectAllDataX(kList).ok());  // the table is still there

    // Calls do not share a connection, so a transaction begun in one could not be finished by
    // another.
    const auto txn = sqlh.updateData("begin");
    EXPECT_FALSE(txn.ok());

    // Blank text holds no statement at all, and that is an error, not a call that does nothing.
    const auto empty = sqlh.updateData("  ");
    EXPECT_FALSE(empty.ok());
    EXPECT_EQ(sqlh.selectAllDataX(kList).value().size(), 0u);
}

TEST_F(Store, AFileThatIsNotADatabaseIsReportedAndLeftAlone) {
    const std::string content = "this is a shopping list, not a database\n";
    std::ofstream(dbName, std::ios::binary) << content;

    const auto made = sqlh.cretaTable(kCreate);
    ASSERT_FALSE(made.ok());
    EXPECT_EQ(made.error(), "my.db3 不是数据库文件");
    const auto listed = sqlh.selectAllDataX(kList);
    ASSERT_FALSE(listed.ok());
    EXPECT_EQ(listed.error(), "my.db3 不是数据库文件");
    EXPECT_FALSE(sqlh.insetSingleData(kInsert, {Value{}, "a", "b", Value{}, Value{}}).ok());
    // Three calls have failed on the file by now, one of them a write, and its bytes must still be
    // the same.
    EXPECT_EQ(readFile(dbName), content);
}

TEST_F(Store, ADirectoryInThePlaceOfTheFileCannotBeOpened) {
    // The name is taken by a folder, so the failure comes from opening the file and not from its
    // content.
    fs::create_directory(dbName);
    const auto listed = sqlh.selectAllDataX(kList);
    ASSERT_FALSE(listed.ok());
    EXPECT_NE(listed.error().find("无法打开数据库文件 my.db3"), std::string::npos) << listed.error();
}

TEST_F(Store, WaitsOutTheBusyTimeoutOnAnotherWriterThenFailsAndKeepsTheSavedRows) {
    ASSERT_TRUE(sqlh.cretaTable(kCreate).ok());
    add("kept", "p");

    OtherConnection other;
    // BEGIN IMMEDIATE takes the write lock at once, and with no commit it is held until the
    // rollback below. Other connections can still read meanwhile.
    ASSERT_EQ(other.exec("begin immediate; insert into urllist values (null, 'pending', '', null, null)"), SQLITE_OK);

    // The steady clock is unaffected by changes to the system time, so the measured wait cannot
    // jump.
    const auto start = std::chrono::steady_clock::now();
    const auto added = sqlh.insetSingleData(kInsert, {Value{}, "new", "p", Value{}, Value{}});
    const auto waited = std::chrono::steady_clock::now() - start;
    ASSERT_FALSE(added.ok());
    // The sentence names the program's own wait, whatever the test shortened it to.
    EXPECT_EQ(added.error(), "数据库文件 my.db3 正被其他程序占用，等待5秒后仍未释放");
    // A tenth is allowed for timer inaccuracy: with 300 ms the wait must last at least 270 ms.
    EXPECT_GE(waited, testing::kShortBusyTimeout * 9 / 10);  // it did wait, rather than give up at once

    // Reading still works while the other writer has not committed; it sees only saved rows.
    const auto listed = sqlh.selectAllDataX(kList);
    ASSERT_TRUE(listed.ok()) << listed.error();
    ASSERT_EQ(listed.value().size(), 1u);
    EXPECT_EQ(*listed.value()[0].find("urlname"), Value{std::string("kept")});

    ASSERT_EQ(other.exec("rollback"), SQLITE_OK);
    // The same insert succeeds once the lock is gone, so the earlier timeout left nothing behind
    // in the store.
    EXPECT_TRUE(sqlh.insetSingleData(kInsert, {Value{}, "new", "p", Value{}, Value{}}).ok());
}

#if defined(__linux__)
// The iterator's own descriptor is counted too, but equally in each call, so two results can still
// be compared.
std::size_t openDescriptors() {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) ++n;
    return n;
}

// Successes and failures are mixed: a missing table, one value for two placeholders, and a batch
// that fails on its second row because id 1 exists. A descriptor left open by any of them raises
// the final count.
TEST_F(Store, EveryCallClosesItsConnectionOnEveryPath) {
    const std::size_t before = openDescriptors();
    // Only the descriptors count here, not what each call gives back.
    static_cast<void>(sqlh.selectAllDataX(kList));  // fails: no table yet
    static_cast<void>(sqlh.cretaTable(kCreate));
    add("a", "b");
    static_cast<void>(sqlh.selectSingleData("select * from urllist"));
    static_cast<void>(sqlh.selectAllData("select * from nowhere"));
    static_cast<void>(sqlh.updateData("update urllist set urlname = ? where id = ?", {"only one"}));
    static_cast<void>(sqlh.insetMultipleData(kInsert, {{Value{}, "x", "y", Value{}, Value{}}, {std::int64_t{1}, "dup", "", Value{}, Value{}}}));
    static_cast<void>(sqlh.deleteData("delete from urllist where id = ?", {"1"}));
    static_cast<void>(sqlh.deleteTable("drop table urllist"));
    EXPECT_EQ(openDescriptors(), before);

    // And no lock is left behind: another connection may take the file at once.
    OtherConnection other;
    // An exclusive lock is granted only when no other connection holds one. This connection sets
    // no busy timeout, so a leftover lock fails at once instead of being waited for.
    EXPECT_EQ(other.exec("begin exclusive; commit"), SQLITE_OK);
}
#endif

}  // namespace
}  // namespace tarvo
