#include "tarvo.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <exception>
#include <limits>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

#include "color.h"
#include "dialog.h"
#include "fangjia.h"
#include "numbers.h"
#include "paths/handed_path.h"
#include "platform/platform.h"
#include "qr.h"
#include "shortcut_actions.h"
#include "sqliteHelper.h"
#include "unicode.h"

namespace tarvo {

namespace {

constexpr std::string_view kBar = "■■■■■■■■■■■■■■■■■■■■■■■■";
constexpr double kNetworkTimeoutSeconds = 3.0;

/// One menu row: the code typed, the line shown, its colour, and the screen run.
struct Command {
    std::string_view code;
    std::string_view line;
    bool yellow;
    void (*screen)();
};

void refusePort() {
    say("端口号必须是一个整数，如 8080");
    say("等待五秒");
    pause(kPortProbePause);
}

void port_prompt() {
    const Answer port = ask("请输入端口号:(1-65535)");
    // A line too long to keep is no port number either.
    if (port.tooLong) return refusePort();
    port_is_used(port.text);
}

constexpr std::array<Command, 12> kCommands{{
    {"0001", "0001.打开快捷网址", false, open_url},
    {"0002", "0002.快速打开应用", false, open_app},
    {"0003", "0003.查看ip及计算机信息", false, get_ipinfo},
    {"0004", "0004.端口是否被占用", false, port_prompt},
    {"0005", "0005.查看还有多久下班", false, baoshi},
    {"0006", "0006.查看下个节假日还有多久", false, nextholiday},
    {"0007", "0007.查看存于世间多久[1.7功能]", true, calculate_age},
    {"0008", "0008.锁屏", false, LockWorkStation},
    {"0009", "0009.注销", false, zhuxiao},
    {"0010", "0010.关机", false, shutdown},
    {"0011", "0011.生成彩色二维码[1.5功能]", true, qr::run},
    {"9999", "9999.退出程序[1.6功能]", true, quit_pg},
}};

/// A command that could not be run leaves its reason on a line of its own.
void runCommand(std::string_view line) {
    const auto ran = platform::services().commands->run(line);
    if (ran) return;
    say(ran.error());
    platform::services().console->flush();
}

void countdown(std::string_view word, std::string_view commandLine) {
    for (int d = 4; d >= 0; --d) {
        say(std::to_string(d) + std::string(word));
        pause(kCountdownLinePause);
    }
    runCommand(commandLine);
}

/// Runs a screen; a failure it did not expect becomes a message, never the end of the program.
void guarded(void (*screen)()) {
    try {
        screen();
    } catch (const InputEnded&) {
        throw;
    } catch (const QuitRequested&) {
        throw;
    } catch (const std::exception& e) {
        say(std::string("程序出错：") + e.what());
        pause(kScreenErrorPause);
    } catch (...) {
        say("程序出错：未知错误");
        pause(kScreenErrorPause);
    }
}

}  // namespace

// ---- Shortcut screens: web addresses (0001) and programs (0002) ----

namespace {

/// Everything that tells the two shortcut screens apart; they share all the rest.
struct ShortcutKind {
    // A fresh directory has no table yet; a file made elsewhere that has it is left as it is.
    std::string_view createSql;
    std::string_view listSql;
    std::string_view insertSql;
    std::string_view updateSql;
    std::string_view deleteSql;
    std::string_view nameColumn;
    std::string_view pathColumn;
    std::array<std::string_view, 4> actionLines;
    std::string_view addNamePrompt;
    std::string_view addExample;  // empty: no example line
    std::string_view addPathPrompt;
    std::string_view editIdPrompt;
    std::string_view editNamePrompt;
    std::string_view editPathPrompt;
    std::string_view delIdPrompt;
    std::string_view openPrompt;
    Result<void> (*openPath)(const std::string& path);
    // The screen's own named steps, which a visit runs.
    void (*query)(const std::vector<RowMap>& data_dct);
    void (*add)();
    void (*edit)();
    void (*del)();
    void (*dakai)(const std::vector<RowMap>& data_dct);
};

constexpr ShortcutKind kUrlShortcuts{
    "create table if not exists urllist "
    "(id INTEGER PRIMARY KEY, urlname TEXT, urlpath TEXT, urlbak TEXT, urlspare TEXT)",
    "select id,urlname,urlpath,urlbak from urllist",
    "insert into urllist values (?, ?, ?, ?, ?)",
    "update urllist set urlname = ?, urlpath = ? where id = ?",
    "delete from urllist where id = ?",
    "urlname",
    "urlpath",
    {"100.新增一个网页地址", "200.修改 根据id号修改对应网页地址", "300.删除 根据id号删除对应网页地址",
     "400.打开网页 先进入后根据id号打开对应网页地址"},
    "请输入网址名称:",
    "",
    "请输入网页地址:",
    "请输入要修改的id:",
    "请输入要修改的网址名称:",
    "请输入要修改的网页地址:",
    "请输入要删除的id:",
    "请输入要打开的网页:",
    [](const std::string& path) { return platform::services().browser->openUrl(path); },
    open_url_query,
    open_url_add,
    open_url_edit,
    open_url_del,
    open_url_dakai,
};

constexpr ShortcutKind kAppShortcuts{
    "create table if not exists applist "
    "(id INTEGER PRIMARY KEY, appname TEXT, apppath TEXT, appbak TEXT, appspare TEXT)",
    "select id,appname,apppath,appbak from applist",
    "insert into applist values (?, ?, ?, ?, ?)",
    "update applist set appname = ?, apppath = ? where id = ?",
    "delete from applist where id = ?",
    "appname",
    "apppath",
    {"100.新增一个快捷打开程序", "200.修改 根据id号修改对应快捷打开程序地址",
     "300.删除 根据id号删除对应快捷打开程序地址", "400.打开程序 先进入后根据id号打开对应快捷程序"},
    "请输入程序名称:",
    R"(如：C:\Program Files\Google\Chrome\Application\chrome.exe)",
    "请输入程序路径:",
    "请输入要修改的id:",
    "请输入要修改的程序名称:",
    "请输入要修改的程序路径:",
    "请输入要删除的id:",
    "请输入要打开的程序:",
    [](const std::string& path) { return paths::openStored(*platform::services().shell, path); },
    open_app_query,
    open_app_add,
    open_app_edit,
    open_app_del,
    open_app_dakai,
};

/// One line naming what failed and why, then time to read it.
void storeFailed(std::string_view what, const std::string& reason) {
    say(std::string(what) + "：" + reason);
    pause(kFailurePause);
}

/// A stored value as the list shows it; null (from rows made outside the program) shows as nothing.
std::string valueText(const Value* value) {
    if (!value) return {};
    if (const auto* i = std::get_if<std::int64_t>(value)) return std::to_string(*i);
    if (const auto* s = std::get_if<std::string>(value)) return *s;
    if (const auto* d = std::get_if<double>(value)) {
        char buffer[32];
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, *d).ptr;
        return std::string(buffer, end);
    }
    return {};
}

void shortcutList(const ShortcutKind& kind, const std::vector<RowMap>& data_dct) {
    printX.green(kBar);
    std::string block;  // one write, so long lists draw quickly
    for (const auto& row : data_dct) {
        block += valueText(row.find("id"));
        block += '.';
        block += unicode::shownSafely(valueText(row.find(kind.nameColumn)));
        block += '\n';
    }
    write(block);
    say("输入任意可返回上一级");
    printX.green(kBar);
}

void shortcutAdd(const ShortcutKind& kind) {
    Answer name = ask(kind.addNamePrompt);
    if (!kind.addExample.empty()) say(kind.addExample);
    Answer path = ask(kind.addPathPrompt);
    // Never a row cut short of what was typed.
    if (name.tooLong || path.tooLong) return storeFailed("新增失败", std::string(kAnswerTooLong));
    const auto added =
        sqlh.insetSingleData(kind.insertSql, {Value{}, std::move(name.text), std::move(path.text), Value{}, Value{}});
    if (!added) storeFailed("新增失败", added.error());
}

void shortcutEdit(const ShortcutKind& kind) {
    Answer id = ask(kind.editIdPrompt);
    Answer name = ask(kind.editNamePrompt);
    Answer path = ask(kind.editPathPrompt);
    if (name.tooLong || path.tooLong) return storeFailed("修改失败", std::string(kAnswerTooLong));
    // An id too long to keep is no row's id: nothing changes, as for any id that matches none.
    if (id.tooLong) return;
    // The id goes in as the text typed: the database reads numeric text as the number, so 03 is 3.
    const auto changed =
        sqlh.updateData(kind.updateSql, {std::move(name.text), std::move(path.text), std::move(id.text)});
    if (!changed) storeFailed("修改失败", changed.error());
}

void shortcutDel(const ShortcutKind& kind) {
    Answer id = ask(kind.delIdPrompt);
    if (id.tooLong) return;  // no row's id, as for any id that matches none
    const auto deleted = sqlh.deleteData(kind.deleteSql, {std::move(id.text)});
    if (!deleted) storeFailed("删除失败", deleted.error());
}

void shortcutOpen(const ShortcutKind& kind, const std::vector<RowMap>& data_dct) {
    const Answer answer = ask(kind.openPrompt);
    if (answer.tooLong) return;  // no row's id
    for (const auto& row : data_dct) {
        const auto* id = row.find("id");
        const auto* number = id ? std::get_if<std::int64_t>(id) : nullptr;
        if (!number || std::to_string(*number) != answer.text) continue;
        const std::string path = valueText(row.find(kind.pathColumn));
        if (const auto opened = kind.openPath(path); !opened) {
            // The platform's reason may quote the stored path: the whole line is made safe.
            say(unicode::shownSafely(opened.error().empty() ? "无法打开 " + path : opened.error()));
            pause(kFailurePause);
        }
        return;
    }
}

void shortcutScreen(const ShortcutKind& kind) {
    runCommand("cls");
    if (const auto made = sqlh.cretaTable(kind.createSql); !made) {
        storeFailed("读取列表失败", made.error());
        return;
    }
    const auto listed = sqlh.selectAllDataX(kind.listSql);
    if (!listed) {
        storeFailed("读取列表失败", listed.error());
        return;
    }
    const std::vector<RowMap>& data_dct = listed.value();
    kind.query(data_dct);
    for (const auto line : kind.actionLines) say(line);
    // A line too long to keep has empty text, which is no action.
    const std::string do_out = ask("请输入你要做的操作:").text;
    if (do_out == "100") {
        kind.add();
    } else if (do_out == "200") {
        kind.edit();
    } else if (do_out == "300") {
        kind.del();
    } else if (do_out == "400") {
        kind.dakai(data_dct);
    } else {
        say("请按要求操作");
        pause(kUnknownCodePause);
    }
}

}  // namespace

void open_url() { shortcutScreen(kUrlShortcuts); }
void open_url_query(const std::vector<RowMap>& data_dct) { shortcutList(kUrlShortcuts, data_dct); }
void open_url_add() { shortcutAdd(kUrlShortcuts); }
void open_url_edit() { shortcutEdit(kUrlShortcuts); }
void open_url_del() { shortcutDel(kUrlShortcuts); }
void open_url_dakai(const std::vector<RowMap>& data_dct) { shortcutOpen(kUrlShortcuts, data_dct); }

void open_app() { shortcutScreen(kAppShortcuts); }
void open_app_query(const std::vector<RowMap>& data_dct) { shortcutList(kAppShortcuts, data_dct); }
void open_app_add() { shortcutAdd(kAppShortcuts); }
void open_app_edit() { shortcutEdit(kAppShortcuts); }
void open_app_del() { shortcutDel(kAppShortcuts); }
void open_app_dakai(const std::vector<RowMap>& data_dct) { shortcutOpen(kAppShortcuts, data_dct); }

// ---- end of shortcut screens ----

void get_ipinfo() {
    printX.green(kBar);
    runCommand("systeminfo");
    runCommand("ipconfig /all");
    printX.green(kBar);
    printX.green("显示30秒");
    pause(kMachineInfoPause);
}

void LockWorkStation() {
    if (const auto locked = platform::services().locker->lock(); !locked) say(locked.error());
}

void zhuxiao() { countdown("秒后注销", "shutdown -l"); }

void shutdown() { countdown("秒后关机", "shutdown /s /t 0"); }

bool port_is_used(const std::string& port, const std::string& ip) {
    const auto number = readWholeNumber(port);
    if (!number) {
        refusePort();
        return false;
    }
    const auto value = number->within(0, 65535);
    const bool used = value && platform::services().tcp->connectAndShutdown(ip, static_cast<int>(*value));
    say(used ? number->text() + "已被占用" : number->text() + " 未被占用");
    say("等待五秒");
    pause(kPortProbePause);
    return used;
}

void baoshi() {
    say("友情提示具有语音提示功能，不方便请静音");
    const Answer answer = ask("请输入下班时间，如18:30 ");
    // A line too long to keep is no time of day.
    const auto end = answer.tooLong ? std::nullopt : parseOffWorkTime(answer.text);
    if (!end) {
        say("您的输入格式可能有误 请检查");
        pause(kBadOffWorkTimePause);
        return;
    }
    const OffWorkLines lines = offWorkLines(secondsUntil(*end, now()));
    say(lines.hour_str);
    say(lines.minute_str);
    say(lines.second_str);
    // Speech is a bonus: without it the screen leaves one empty line and goes on.
    platform::services().console->flush();
    if (!platform::services().speech->speak(lines.hour_str)) say("");
    say("等待五秒");
    pause(kOffWorkPause);
}

void quit_pg() { throw QuitRequested{}; }

void menu_pass() {
    runCommand("cls");
    printX.green(kBar);
    for (const auto& command : kCommands) {
        if (command.yellow)
            printX.yellow(command.line);
        else
            say(command.line);
    }
    printX.green(kBar);
    // A line too long to keep has empty text, which is no code.
    const std::string mout = ask("请输入要使用的功能:").text;
    for (const auto& command : kCommands) {
        if (command.code == mout) {
            guarded(command.screen);
            return;
        }
    }
    say("你输入的命令有误，请按照提示输入!");
    pause(kUnknownCodePause);
}

int run_program() {
    platform::services().tcp->setDefaultTimeout(kNetworkTimeoutSeconds);
    printX.green("加载中...请稍候");
    try {
        for (;;) menu_pass();
    } catch (const QuitRequested&) {
    } catch (const InputEnded&) {
    }
    platform::services().console->flush();
    return 0;
}

}  // namespace tarvo
