#include "command_line.h"

#include <algorithm>
#include <filesystem>

#include "cli/commands.h"
#include "cli/options.h"
#include "qrcode/qr_settings.h"
#include "unicode.h"
#include "version.h"

namespace tarvo {

namespace {

/// The QR screen's image as this system's users write paths.
std::string qrFileShown() {
    std::string path = qrcode::kQrSaveName;
    std::replace(path.begin(), path.end(), '/', static_cast<char>(std::filesystem::path::preferred_separator));
    return path;
}

std::string helpText() {
    std::string text;
    text += "用法：tarvo [选项]\n";
    text += "      tarvo 命令 [参数]\n";
    text += "\n";
    text += "小工具箱：中文控制台里的一组小工具——常用网址和应用的快捷方式、本机信息、端口检测、\n";
    text += "下班和节假日倒计时、年龄计算、锁屏、注销、关机，以及彩色二维码。\n";
    text += "\n";
    text += "不带参数运行即进入菜单：输入菜单上的四位编号使用对应功能，输入 9999 退出。\n";
    text += "数据保存在启动时的当前目录：快捷方式存于 my.db3，生成的二维码写入 ";
    text += qrFileShown();
    text += "。\n";
    text += "\n";
    text += "选项：\n";
    text += "  -h, --help     显示本帮助并退出\n";
    text += "  --version      显示版本号并退出\n";
    text += "\n";
    text += cli::commandSummary();
    return text;
}

CommandLineAnswer refuse(const std::string& line) {
    CommandLineAnswer answer;
    answer.runMenu = false;
    answer.status = 2;
    answer.err = "tarvo：" + line + "；用法见 tarvo --help\n";
    return answer;
}

}  // namespace

CommandLineAnswer readCommandLine(const std::vector<std::string>& args) {
    CommandLineAnswer answer;
    if (args.empty()) return answer;
    const std::string& first = args.front();
    // -h or --help anywhere asks for the page, whatever else is on the line; "help" alone is the
    // general help, as "git help" is.
    bool help = cli::asksGeneralHelp(args);
    for (const auto& arg : args) {
        if (arg == "--") break;
        help = help || cli::isHelpWord(arg);
    }
    const bool version = first == "--version";
    // The argument is shown as typed, but never as control sequences for the terminal.
    if (!help && !version) return refuse("无法识别的参数“" + unicode::shownSafely(first) + "”");
    if (!help && args.size() > 1) return refuse("多余的参数“" + unicode::shownSafely(args[1]) + "”");
    answer.runMenu = false;
    answer.out = help ? helpText() : std::string("tarvo " TARVO_VERSION "\n");
    return answer;
}

}  // namespace tarvo
