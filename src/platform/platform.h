#pragma once
#include "platform/clock.h"
#include "platform/commands.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/opening.h"
#include "platform/speech.h"
#include "platform/tcp_probe.h"

namespace tarvo::platform {

/// The platform operations the screens use. Every pointer is set.
struct Services {
    Console* console = nullptr;
    CommandRunner* commands = nullptr;
    Locker* locker = nullptr;
    ShellOpener* shell = nullptr;
    Browser* browser = nullptr;
    Speech* speech = nullptr;
    ProgressBar* progress = nullptr;
    Clock* clock = nullptr;
    Pauser* pauser = nullptr;
    TcpProbe* tcp = nullptr;
    DataFolders* data = nullptr;
};

/// The services in use; the native ones unless a test installed others.
Services& services();
/// Replaces the services in use (tests install fakes this way).
void setServices(const Services& s);
/// The real implementations for this operating system, created on first use.
Services& nativeServices();

}  // namespace tarvo::platform
