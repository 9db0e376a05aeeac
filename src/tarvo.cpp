#include "tarvo.h"

#include <array>
#include <exception>
#include <string_view>

#include "color.h"
#include "io.h"
#include "numbers.h"
#include "platform/platform.h"
#include "qr.h"

namespace tarvo {

namespace {

constexpr std::string_view kBar = "■■■■■■■■■■■■■■■■■■■■■■■■";
constexpr double kNetworkTimeoutSeconds = 3.0;

/// One menu row: the code typed, the line shown, its colour, and the screen run.
struct Command {
    std::string_view code;
    std::string_view line;
    bool yellow;
    void (*screen)();  // null: not available yet, answered like an unknown code
};

void port_prompt() { port_is_used(ask("请输入端口号:(1-65535)")); }

constexpr std::array<Command, 12> kCommands{{
    {"0001", "0001.打开快捷网址", false, nullptr},
    {"0002", "0002.快速打开应用", false, nullptr},
    {"0003", "0003.查看ip及计算机信息", false, get_ipinfo},
    {"0004", "0004.端口是否被占用", false, port_prompt},
    {"0005", "0005.查看还有多久下班", false, nullptr},
    {"0006", "0006.查看下个节假日还有多久", false, nullptr},
    {"0007", "0007.查看存于世间多久[1.7功能]", true, nullptr},
    {"0008", "0008.锁屏", false, LockWorkStation},
    {"0009", "0009.注销", false, zhuxiao},
    {"0010", "0010.关机", false, shutdown},
    {"0011", "0011.生成彩色二维码[1.5功能]", true, qr::run},
    {"9999", "9999.退出程序[1.6功能]", true, quit_pg},
}};

void runCommand(std::string_view line) { platform::services().commands->run(line); }

void countdown(std::string_view word, std::string_view commandLine) {
    for (int d = 4; d >= 0; --d) {
        say(std::to_string(d) + std::string(word));
        pause(1);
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
        pause(1.5);
    } catch (...) {
        say("程序出错：未知错误");
        pause(1.5);
    }
}

}  // namespace

void get_ipinfo() {
    printX.green(kBar);
    runCommand("systeminfo");
    runCommand("ipconfig /all");
    printX.green(kBar);
    printX.green("显示30秒");
    pause(30);
}

void LockWorkStation() { platform::services().locker->lock(); }

void zhuxiao() { countdown("秒后注销", "shutdown -l"); }

void shutdown() { countdown("秒后关机", "shutdown /s /t 0"); }

bool port_is_used(const std::string& port, const std::string& ip) {
    const auto number = readWholeNumber(port);
    if (!number) {
        say("端口号必须是一个整数，如 8080");
        say("等待五秒");
        pause(5);
        return false;
    }
    const auto value = number->within(0, 65535);
    const bool used = value && platform::services().tcp->connectAndShutdown(ip, static_cast<int>(*value));
    say(used ? number->text() + "已被占用" : number->text() + " 未被占用");
    say("等待五秒");
    pause(5);
    return used;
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
    const std::string mout = ask("请输入要使用的功能:");
    for (const auto& command : kCommands) {
        if (command.code == mout && command.screen) {
            guarded(command.screen);
            return;
        }
    }
    say("你输入的命令有误，请按照提示输入!");
    pause(1.5);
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
