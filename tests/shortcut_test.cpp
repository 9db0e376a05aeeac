/*
 * Runs the web address and program screens through the same cases, one Twin entry for each,
 * against a real my.db3 in a scratch directory while platform calls go to fakes. A test usually
 * builds its table over a second connection, then visit() queues the answers, runs the screen and
 * leaves its output and pauses for the checks. listed() builds the expected screen text, and
 * rowsOf() reads the stored rows back through sqlh. The fakes gather output, pauses and opened
 * targets across runs, so stale entries must be cleared before the next check.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "color.h"
#include "fakes.h"
#include "scratch.h"
#include "sqliteHelper.h"
#include "store_wait.h"
#include "tarvo.h"

namespace tarvo {
namespace {

namespace fs = std::filesystem;
using testing::FakePlatform;
using testing::ScratchWorkingDir;
using testing::OtherConnection;
using testing::ShortBusyTimeout;

const std::string kBar = "■■■■■■■■■■■■■■■■■■■■■■■■";
const std::string kGreenBar = std::string(Color::GREEN) + kBar + std::string(Color::END) + "\n";

/// What differs between the two screens, as the user sees it.
struct Twin {
    const char* label;
    // Also tells the twins apart: opened() and notOpened() compare this pointer with open_url.
    void (*screen)();
    const char* table;
    const char* nameColumn;
    const char* pathColumn;
    const char* actions;  // the four action lines
    const char* addTranscript;  // prompts and example line of an add, answers not echoed
    const char* editTranscript;
    const char* openPrompt;
};

// The web address entry must stay first, because the write lock test pairs kTwins[0] with urllist
// and menu code 0001.
const Twin kTwins[] = {
    {"web addresses", open_url, "urllist", "urlname", "urlpath",
     "100.新增一个网页地址\n"
     "200.修改 根据id号修改对应网页地址\n"
     "300.删除 根据id号删除对应网页地址\n"
     "400.打开网页 先进入后根据id号打开对应网页地址\n",
     "请输入网址名称:请输入网页地址:",
     "请输入要修改的id:请输入要修改的网址名称:请输入要修改的网页地址:",
     "请输入要打开的网页:"},
    {"programs", open_app, "applist", "appname", "apppath",
     "100.新增一个快捷打开程序\n"
     "200.修改 根据id号修改对应快捷打开程序地址\n"
     "300.删除 根据id号删除对应快捷打开程序地址\n"
     "400.打开程序 先进入后根据id号打开对应快捷程序\n",
     "请输入程序名称:如：C:\\Program Files\\Google\\Chrome\\Application\\chrome.exe\n请输入程序路径:",
     "请输入要修改的id:请输入要修改的程序名称:请输入要修改的程序路径:",
     "请输入要打开的程序:"},
};


/// Fakes for the platform and an empty working directory of its own for each test.
class ShortcutScreen : public FakePlatform {
protected:
    ScratchWorkingDir dir;
    ShortBusyTimeout shortWait;

    /// A table as another tool would have made it, with the given rows (SQL value lists).
    static void makeTable(const Twin& twin, std::initializer_list<std::string> rows) {
        OtherConnection other;
        const std::string t = twin.table;
        // Dropping first lets a loop call this again for a fresh start. A failed ASSERT leaves
        // only this helper, so the calling test still goes on.
        ASSERT_EQ(other.exec("drop table if exists " + t), SQLITE_OK);
        // The prefix comes from the table name: urllist gives urlbak, applist gives appbak. The
        // fifth column is called extra, where the screen's own table has urlspare or appspare.
        ASSERT_EQ(other.exec("create table " + t + " (id INTEGER PRIMARY KEY, " + twin.nameColumn + " TEXT, " +
                             twin.pathColumn + " TEXT, " + t.substr(0, 3) + "bak TEXT, extra TEXT)"),
                  SQLITE_OK);
        // Rows are pasted into the SQL text, so a quote inside a value must be doubled by the
        // caller.
        for (const auto& row : rows) ASSERT_EQ(other.exec("insert into " + t + " values (" + row + ")"), SQLITE_OK);
    }

    /// id, name and path of every row, in id order, as "id|name|path" with null shown as "∅".
    static std::vector<std::string> rowsOf(const Twin& twin) {
        const auto rows = sqlh.selectAllData(std::string("select id, ") + twin.nameColumn + ", " + twin.pathColumn +
                                             " from " + twin.table + " order by id");
        // ASSERT cannot be used in a function that returns a value, so the failure is recorded
        // here and the early return below keeps value() from throwing.
        EXPECT_TRUE(rows.ok()) << rows.error();
        std::vector<std::string> out;
        if (!rows.ok()) return out;
        for (const auto& row : rows.value()) {
            std::string line;
            for (const auto& v : row) {
                // The id comes first and is never empty, so an empty later column still gets its
                // separator: 3, 改 and an empty path give "3|改|".
                if (!line.empty()) line += '|';
                if (const auto* i = std::get_if<std::int64_t>(&v)) line += std::to_string(*i);
                else if (const auto* s = std::get_if<std::string>(&v)) line += *s;
                else line += "∅";
            }
            out.push_back(line);
        }
        return out;
    }

    /// The screen's output from the list block to the action prompt.
    static std::string listed(const Twin& twin, const std::string& rowLines) {
        // rowLines must bring its own line ends, as in "1.a\n3.c\n"; an empty string stands for an
        // empty list.
        return "<cls>" + kGreenBar + rowLines + "输入任意可返回上一级\n" + kGreenBar + twin.actions + "请输入你要做的操作:";
    }

    std::vector<std::string>& opened(const Twin& twin) {
        return twin.screen == open_url ? browser.opened : shell.opened;
    }
    // The fake this screen must leave alone, so that a target sent to the wrong opener shows up.
    std::vector<std::string>& notOpened(const Twin& twin) {
        return twin.screen == open_url ? shell.opened : browser.opened;
    }

    // Clears output and pauses but not the opened targets or the database, so a second visit sees
    // the rows the first one stored. An answer left unread means the screen stopped asking earlier
    // than the test expects.
    void visit(const Twin& twin, std::initializer_list<std::string> answers) {
        console.output.clear();
        pauser.pauses.clear();
        type(answers);
        twin.screen();
        EXPECT_TRUE(console.input.empty()) << "the screen read fewer answers than given";
    }
};

// No table is made beforehand, so the screen has to create it before it can list or add; the first
// row then gets id 1.
TEST_F(ShortcutScreen, FreshDirectoryListsNothingAndTakesAnAddAtOnce) {
    for (const auto& twin : kTwins) {
        SCOPED_TRACE(twin.label);
        visit(twin, {"100", "第一个", "第一个路径"});
        EXPECT_EQ(out(), listed(twin, "") + twin.addTranscript);  // nothing written on success
        EXPECT_TRUE(pauser.pauses.empty());
        EXPECT_EQ(rowsOf(twin), std::vector<std::string>{"1|第一个|第一个路径"});
    }
    // Both tables were made, with the stored extra columns left null.
    const auto extra = sqlh.selectAllData("select urlbak, urlspare from urllist union all select appbak, appspare from applist");
    ASSERT_TRUE(extra.ok()) << extra.error();
    // The query uses union all because a plain union would merge the two identical null rows into
    // one.
    EXPECT_EQ(extra.value(), (std::vector<Row>{{Value{}, Value{}}, {Value{}, Value{}}}));
}

TEST_F(ShortcutScreen, AnAddIsListedAtTheNextVisitWithTheDatabasesId) {
    for (const auto& twin : kTwins) {
        SCOPED_TRACE(twin.label);
        // The null name must be listed as an empty one, "9.", and the next id follows the highest
        // stored: 9 gives 10.
        makeTable(twin, {"7, '旧的', 'p', null, null", "9, null, 'no name', null, null"});
        visit(twin, {"100", "新的", "q"});
        // The list is printed before the add is asked for, so the new row needs another visit to
        // show. "back" is no action code, hence the message and the 1.5 second pause.
        visit(twin, {"back"});
        EXPECT_EQ(out(), listed(twin, "7.旧的\n9.\n10.新的\n") + "请按要求操作\n");
        EXPECT_EQ(pauser.pauses, std::vector<double>{1.5});
    }
}

TEST_F(ShortcutScreen, TextWithQuotesSemicolonsAndSqlWordsIsStoredExactly) {
    const std::string name = "x'); drop table urllist; -- \"名\"";
    const std::string path = "' or 1=1; delete from applist where '1'='1 ?1 :p";
    for (const auto& twin : kTwins) {
        SCOPED_TRACE(twin.label);
        makeTable(twin, {"1, 'a', 'b', null, null"});
        visit(twin, {"100", name, path});
        // The add stored name and path as row 2; this edit writes them swapped into row 1, so both
        // texts pass through both columns and both statements.
        visit(twin, {"200", "1", path, name});
        EXPECT_EQ(rowsOf(twin), (std::vector<std::string>{"1|" + path + "|" + name, "2|" + name + "|" + path}));
    }
}

TEST_F(ShortcutScreen, EditAndDeleteTakeTheIdAsANumber) {
    struct Case {
        const char* typed;
        bool selectsThree;
    };
    // The typed text is compared by numeric value: "03" and "3.0" equal 3, while "3.5" and "abc"
    // match no row and change nothing.
    const Case cases[] = {{"3", true},    {"03", true},    {"+3", true}, {" 3 ", true},
                          {"3.0", true},  {"3.5", false},  {"abc", false}, {"", false}};
    for (const auto& twin : kTwins) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(twin.label) + ", typed [" + c.typed + "]");
            // Rebuilt for each case, since the edit and delete change it. Row 30 would reveal a
            // match on the leading digit alone.
            makeTable(twin, {"1, 'a', 'p1', null, null", "3, 'c', 'p3', null, null", "30, 'd', 'p30', null, null"});

            visit(twin, {"200", c.typed, "改", ""});
            // The transcript is the same whether or not the id matched: an edit that finds no row
            // is not reported.
            EXPECT_EQ(out(), listed(twin, "1.a\n3.c\n30.d\n") + twin.editTranscript);
            EXPECT_TRUE(pauser.pauses.empty());
            // The empty answer for the path is stored as it is; p3 is not kept.
            const std::string three = c.selectsThree ? "3|改|" : "3|c|p3";
            EXPECT_EQ(rowsOf(twin), (std::vector<std::string>{"1|a|p1", three, "30|d|p30"}));

            visit(twin, {"300", c.typed});
            // This list already shows the edit made just before, so row 3 reads 改 when the id
            // matched.
            EXPECT_EQ(out(), listed(twin, c.selectsThree ? "1.a\n3.改\n30.d\n" : "1.a\n3.c\n30.d\n") + "请输入要删除的id:");
            EXPECT_EQ(rowsOf(twin).size(), c.selectsThree ? 2u : 3u);
        }
    }
}

// Unlike edit and delete, opening compares the id as text, so "03" and "3.0" find nothing here
// although both equal 3 there.
TEST_F(ShortcutScreen, OpenMatchesOnlyTheExactDecimalId) {
    struct Case {
        const char* typed;
        const char* opens;  // nullptr: nothing
    };
    const Case cases[] = {{"3", "https://a.example/x?q=1 2&r='s'"},
                          {"30", "-o \"C:\\Program Files\\x.exe\" --flag"},
                          {"03", nullptr},
                          {" 3", nullptr},
                          {"3 ", nullptr},
                          {"+3", nullptr},
                          {"3.0", nullptr},
                          {"", nullptr},
                          {"4", nullptr}};
    for (const auto& twin : kTwins) {
        // Made once per screen, not per case, because opening changes no rows. The doubled quotes
        // store r='s', which must reach the opener unchanged.
        makeTable(twin, {"3, 'a', 'https://a.example/x?q=1 2&r=''s''', null, null",
                         "30, 'b', '-o \"C:\\Program Files\\x.exe\" --flag', null, null"});
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(twin.label) + ", typed [" + c.typed + "]");
            // visit() leaves these lists alone, so without clearing them a target from the
            // previous case would be counted again.
            browser.opened.clear();
            shell.opened.clear();
            visit(twin, {"400", c.typed});
            EXPECT_EQ(out(), listed(twin, "3.a\n30.b\n") + twin.openPrompt);
            EXPECT_EQ(opened(twin), c.opens ? std::vector<std::string>{c.opens} : std::vector<std::string>{});
            EXPECT_TRUE(notOpened(twin).empty());
            // An id that matches nothing returns without a message or a pause.
            EXPECT_TRUE(pauser.pauses.empty());
        }
    }
}

TEST_F(ShortcutScreen, OpenThatCannotStartSaysSoAndPauses) {
    // Both fakes refuse, so each screen meets the failure through its own opener.
    browser.succeed = false;
    shell.succeed = false;
    for (const auto& twin : kTwins) {
        SCOPED_TRACE(twin.label);
        makeTable(twin, {"1, 'a', 'target', null, null"});
        visit(twin, {"400", "1"});
        EXPECT_EQ(out(), listed(twin, "1.a\n") + twin.openPrompt + "无法启动 xdg-open：系统中找不到这个程序\n");
        EXPECT_EQ(pauser.pauses, std::vector<double>{2});
    }
}

TEST_F(ShortcutScreen, AnyOtherAnswerReturnsAfterTheMessage) {
    for (const auto& twin : kTwins) {
        makeTable(twin, {"1, 'a', 'p', null, null"});
        // The codes must match exactly: "100 " and the full-width digits are not trimmed or
        // converted to 100. "1" is a listed id and "0001" a main menu code, but neither is an
        // action here.
        for (const char* answer : {"", "1", "500", "100 ", " 100", "１００", "add", "0001"}) {
            SCOPED_TRACE(std::string(twin.label) + ", answer [" + answer + "]");
            visit(twin, {answer});
            EXPECT_EQ(out(), listed(twin, "1.a\n") + "请按要求操作\n");
            EXPECT_EQ(pauser.pauses, std::vector<double>{1.5});
            EXPECT_EQ(rowsOf(twin), std::vector<std::string>{"1|a|p"});
        }
    }
}

TEST_F(ShortcutScreen, MenuCodesLeadToTheScreens) {
    // Two passes use up four answers: each menu code is followed by an "x" that the opened screen
    // rejects. The output of both passes stays in the fake for the searches below.
    type({"0001", "x", "0002", "x"});
    menu_pass();
    menu_pass();
    EXPECT_NE(out().find(kTwins[0].actions), std::string::npos);
    EXPECT_NE(out().find(kTwins[1].actions), std::string::npos);
    EXPECT_EQ(out().find("你输入的命令有误"), std::string::npos);
}

TEST_F(ShortcutScreen, AFileThatIsNotADatabaseGetsOneLineAndThePause) {
    // Starts much like a real SQLite header, which reads "SQLite format 3", so a loose check of
    // the first letters would be fooled.
    const std::string content = "SQLite format 2? no, a note\n";
    std::ofstream(dbName, std::ios::binary) << content;
    for (const auto& twin : kTwins) {
        SCOPED_TRACE(twin.label);
        console.output.clear();
        pauser.pauses.clear();
        // Called without queued answers, because a failed list must end the screen before it asks
        // for anything.
        twin.screen();
        EXPECT_EQ(out(), "<cls>读取列表失败：my.db3 不是数据库文件\n");
        EXPECT_EQ(pauser.pauses, std::vector<double>{2});
    }
    std::ifstream in(dbName, std::ios::binary);
    std::ostringstream now;
    now << in.rdbuf();
    EXPECT_EQ(now.str(), content);
}

TEST_F(ShortcutScreen, AWriteLockHeldElsewhereFailsTheAddAfterTheWaitAndTheProgramGoesOn) {
    const Twin& twin = kTwins[0];
    makeTable(twin, {"1, 'saved', 'p', null, null"});
    {
        OtherConnection other;
        // begin immediate takes the write lock but still lets others read, so the list works and
        // shows "saved" rather than the uncommitted "half".
        ASSERT_EQ(other.exec("begin immediate; update urllist set urlname = 'half' where id = 1"), SQLITE_OK);
        visit(twin, {"100", "new", "q"});  // the list still reads; the insert waits, then gives up
        EXPECT_EQ(out(), listed(twin, "1.saved\n") + twin.addTranscript +
                             "新增失败：数据库文件 my.db3 正被其他程序占用，等待5秒后仍未释放\n");
        EXPECT_EQ(pauser.pauses, std::vector<double>{2});
    }  // the other program ends without committing
    EXPECT_EQ(rowsOf(twin), std::vector<std::string>{"1|saved|p"});
    // Goes through the menu this time, to show that the same add succeeds once the lock is gone.
    type({"0001", "100", "new", "q"});
    menu_pass();
    EXPECT_EQ(rowsOf(twin), (std::vector<std::string>{"1|saved|p", "2|new|q"}));
}

TEST_F(ShortcutScreen, AnExclusiveLockFailsTheListWithTheReason) {
    const Twin& twin = kTwins[1];
    makeTable(twin, {"1, 'saved', 'p', null, null"});
    OtherConnection other;
    // An exclusive lock keeps readers out too, so it is already the list that fails and no action
    // is asked for.
    ASSERT_EQ(other.exec("begin exclusive"), SQLITE_OK);
    console.output.clear();
    twin.screen();
    EXPECT_EQ(out(), "<cls>读取列表失败：数据库文件 my.db3 正被其他程序占用，等待5秒后仍未释放\n");
    EXPECT_EQ(pauser.pauses, std::vector<double>{2});
}

}  // namespace
}  // namespace tarvo
