/*
 * Builds the platform's services on the first call and hands out the same table of pointers ever
 * after. The console comes first because the command runner and the progress bar are constructed
 * from it.
 */
#include "platform/posix/native.h"

namespace tarvo::platform {

Services& nativeServices() {
    static posix::StdConsole console;
    static posix::PosixCommandRunner commands(console);
    static posix::PosixLocker locker;
    static posix::XdgShellOpener shell;
    static posix::XdgBrowser browser;
    static posix::PosixSpeech speech;
    static ConsoleProgressBar progress(console);
    static posix::PosixClock clock;
    static posix::PosixPauser pauser;
    static posix::PosixTcpProbe tcp;
    static posix::PosixDataFolders data;
    // The pointers are matched by position, so their order matters.
    static Services s{&console, &commands, &locker, &shell, &browser, &speech,
                      &progress, &clock, &pauser, &tcp, &data};
    return s;
}

}  // namespace tarvo::platform
