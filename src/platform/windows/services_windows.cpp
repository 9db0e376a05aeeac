#include "platform/windows/native.h"

namespace tarvo::platform {

Services& nativeServices() {
    static windows::WinConsole console;
    static windows::CmdCommandRunner commands(console);
    static windows::WinLocker locker;
    static windows::ShellExecuteOpener shell;
    static windows::ShellExecuteBrowser browser;
    static windows::SapiSpeech speech;
    static ConsoleProgressBar progress(console);
    static windows::WinClock clock;
    static windows::WinPauser pauser;
    static windows::WinsockTcpProbe tcp;
    static windows::WinDataFolders data;
    static Services s{&console, &commands, &locker, &shell, &browser, &speech,
                      &progress, &clock, &pauser, &tcp, &data};
    return s;
}

}  // namespace tarvo::platform
