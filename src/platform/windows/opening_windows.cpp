// Opening programs, documents and web addresses through the shell.
#include <objbase.h>
#include <shellapi.h>
#include <windows.h>

#include "platform/windows/native.h"

namespace tarvo::platform::windows {

namespace {

/// The few causes ShellExecuteEx reports only through its old result codes.
unsigned long fromOldResult(std::intptr_t result) {
    switch (result) {
        case SE_ERR_NOASSOC:
        case SE_ERR_ASSOCINCOMPLETE:
            return ERROR_NO_ASSOCIATION;
        case SE_ERR_SHARE:
            return ERROR_SHARING_VIOLATION;
        case SE_ERR_DLLNOTFOUND:
            return ERROR_DLL_NOT_FOUND;
        case 0:
        case SE_ERR_OOM:
            return ERROR_NOT_ENOUGH_MEMORY;
        default:
            return result > 0 && result <= 32 ? static_cast<unsigned long>(result) : ERROR_GEN_FAILURE;
    }
}

}  // namespace

unsigned long shellExecuteOpen(const wchar_t* file) {
    // The shell may hand the request to COM-based handlers: give it an apartment.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    // No dialog behind the console: the failure is told on the console. The call returns only
    // when the shell is done, as the apartment ends right after.
    info.fMask = SEE_MASK_FLAG_NO_UI | SEE_MASK_NOASYNC;
    info.lpVerb = L"open";
    info.lpFile = file;
    info.nShow = SW_SHOWNORMAL;
    const BOOL opened = ShellExecuteExW(&info);
    unsigned long code = opened ? ERROR_SUCCESS : GetLastError();
    if (!opened && code == ERROR_SUCCESS) code = fromOldResult(reinterpret_cast<std::intptr_t>(info.hInstApp));
    if (SUCCEEDED(com)) CoUninitialize();
    return code;
}

std::string shellExecuteReason(unsigned long code) {
    switch (code) {
        case ERROR_FILE_NOT_FOUND:
            return "系统找不到指定的文件";
        case ERROR_PATH_NOT_FOUND:
            return "系统找不到指定的路径";
        case ERROR_BAD_FORMAT:
            return "不是有效的程序";
        case ERROR_ACCESS_DENIED:
            return "拒绝访问";
        case ERROR_NO_ASSOCIATION:
            return "没有与之关联的程序";
        case ERROR_SHARING_VIOLATION:
            return "文件正被使用";
        case ERROR_NOT_ENOUGH_MEMORY:
        case ERROR_OUTOFMEMORY:
            return "系统内存或资源不足";
        case ERROR_CANCELLED:
            return "操作已被取消";
        case 740:  // ERROR_ELEVATION_REQUIRED, which not every SDK names
            return "需要管理员权限";
        default:
            return "错误代码 " + std::to_string(code);
    }
}

Result<void> shellExecuteText(ShellExecuteFn execute, const std::string& text, const std::string& failurePrefix) {
    // The shell takes a NUL-terminated string: a NUL inside would open something cut short.
    if (text.find('\0') != std::string::npos) return failure(failurePrefix + text + "：其中含有空字符（NUL），无法原样传递");
    const std::wstring file = widen(text);
    const unsigned long code = execute(file.c_str());
    if (code == ERROR_SUCCESS) return {};
    return failure(failurePrefix + text + "：" + shellExecuteReason(code));
}

Result<void> ShellExecuteOpener::open(const std::string& target) {
    return shellExecuteText(execute_, target, "无法打开 ");
}

// The shell passes a web address to the default browser, which opens it in a new tab.
Result<void> ShellExecuteBrowser::openUrl(const std::string& url) {
    return shellExecuteText(execute_, url, "无法打开网址 ");
}

}  // namespace tarvo::platform::windows
