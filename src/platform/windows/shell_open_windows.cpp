#include <objbase.h>
#include <shellapi.h>
#include <windows.h>

#include "platform/windows/native.h"
#include "platform/windows/wide.h"

namespace tarvo::platform::windows {

std::intptr_t shellExecuteOpen(const wchar_t* file) {
    // The shell may hand the request to COM-based handlers: give it an apartment.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    const HINSTANCE result = ShellExecuteW(nullptr, L"open", file, nullptr, nullptr, SW_SHOWNORMAL);
    if (SUCCEEDED(com)) CoUninitialize();
    return reinterpret_cast<std::intptr_t>(result);
}

std::string shellExecuteReason(std::intptr_t code) {
    switch (code) {
        case 0:
            return "系统内存或资源不足";
        case ERROR_FILE_NOT_FOUND:
            return "系统找不到指定的文件";
        case ERROR_PATH_NOT_FOUND:
            return "系统找不到指定的路径";
        case ERROR_BAD_FORMAT:
            return "不是有效的程序";
        case SE_ERR_ACCESSDENIED:
            return "拒绝访问";
        case SE_ERR_NOASSOC:
            return "没有与之关联的程序";
        case SE_ERR_SHARE:
            return "文件正被使用";
        default:
            return "错误代码 " + std::to_string(code);
    }
}

bool shellExecuteText(ShellExecuteFn execute, const std::string& text, const std::string& failurePrefix,
                      std::string* error) {
    // The shell takes a NUL-terminated string: a NUL inside would open something cut short.
    if (text.find('\0') != std::string::npos) {
        if (error) *error = failurePrefix + text + "：其中含有空字符（NUL），无法原样传递";
        return false;
    }
    const std::wstring file = widen(text);
    const std::intptr_t code = execute(file.c_str());
    if (code > 32) return true;
    if (error) *error = failurePrefix + text + "：" + shellExecuteReason(code);
    return false;
}

bool ShellExecuteOpener::open(const std::string& target, std::string* error) {
    return shellExecuteText(execute_, target, "无法打开 ", error);
}

}  // namespace tarvo::platform::windows
