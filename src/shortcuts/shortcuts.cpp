#include "shortcuts/shortcuts.h"

#include <charconv>
#include <cstdint>
#include <utility>
#include <variant>

#include "color.h"
#include "dialog.h"
#include "unicode.h"

namespace tarvo::shortcuts {

const ShortcutKind kWebAddresses{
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
};

const ShortcutKind kPrograms{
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
};

namespace {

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

}  // namespace

std::optional<std::vector<RowMap>> readList(const ShortcutKind& kind, const sqliteHelp& store) {
    if (const auto made = store.cretaTable(kind.createSql); !made) {
        storeFailed("读取列表失败", made.error());
        return std::nullopt;
    }
    auto listed = store.selectAllDataX(kind.listSql);
    if (!listed) {
        storeFailed("读取列表失败", listed.error());
        return std::nullopt;
    }
    return std::move(listed.value());
}

void showList(const ShortcutKind& kind, const std::vector<RowMap>& data_dct) {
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

std::optional<Action> askAction(const ShortcutKind& kind) {
    for (const auto line : kind.actionLines) say(line);
    // A line too long to keep has empty text, which is no action.
    const std::string do_out = ask("请输入你要做的操作:").text;
    if (do_out == "100") return Action::Add;
    if (do_out == "200") return Action::Edit;
    if (do_out == "300") return Action::Delete;
    if (do_out == "400") return Action::Open;
    say("请按要求操作");
    pause(kUnknownCodePause);
    return std::nullopt;
}

void add(const ShortcutKind& kind, const sqliteHelp& store) {
    Answer name = ask(kind.addNamePrompt);
    if (!kind.addExample.empty()) say(kind.addExample);
    Answer path = ask(kind.addPathPrompt);
    // Never a row cut short of what was typed.
    if (name.tooLong || path.tooLong) return storeFailed("新增失败", std::string(kAnswerTooLong));
    const auto added =
        store.insetSingleData(kind.insertSql, {Value{}, std::move(name.text), std::move(path.text), Value{}, Value{}});
    if (!added) storeFailed("新增失败", added.error());
}

void edit(const ShortcutKind& kind, const sqliteHelp& store) {
    Answer id = ask(kind.editIdPrompt);
    Answer name = ask(kind.editNamePrompt);
    Answer path = ask(kind.editPathPrompt);
    if (name.tooLong || path.tooLong) return storeFailed("修改失败", std::string(kAnswerTooLong));
    // An id too long to keep is no row's id: nothing changes, as for any id that matches none.
    if (id.tooLong) return;
    // The id goes in as the text typed: the database reads numeric text as the number, so 03 is 3.
    const auto changed =
        store.updateData(kind.updateSql, {std::move(name.text), std::move(path.text), std::move(id.text)});
    if (!changed) storeFailed("修改失败", changed.error());
}

void del(const ShortcutKind& kind, const sqliteHelp& store) {
    Answer id = ask(kind.delIdPrompt);
    if (id.tooLong) return;  // no row's id, as for any id that matches none
    const auto deleted = store.deleteData(kind.deleteSql, {std::move(id.text)});
    if (!deleted) storeFailed("删除失败", deleted.error());
}

void open(const ShortcutKind& kind, const std::vector<RowMap>& data_dct, const PathOpener& openPath) {
    const Answer answer = ask(kind.openPrompt);
    if (answer.tooLong) return;  // no row's id
    for (const auto& row : data_dct) {
        const auto* id = row.find("id");
        const auto* number = id ? std::get_if<std::int64_t>(id) : nullptr;
        if (!number || std::to_string(*number) != answer.text) continue;
        const std::string path = valueText(row.find(kind.pathColumn));
        if (const auto opened = openPath(path); !opened) {
            // The platform's reason may quote the stored path: the whole line is made safe.
            say(unicode::shownSafely(opened.error().empty() ? "无法打开 " + path : opened.error()));
            pause(kFailurePause);
        }
        return;
    }
}

}  // namespace tarvo::shortcuts
