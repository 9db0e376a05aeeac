#pragma once
#include <string>

namespace tarvo::platform {

/// Tries a TCP connection over IPv4.
class TcpProbe {
public:
    virtual ~TcpProbe() = default;
    /// Process-wide time-out for connection attempts, set once at start-up.
    virtual void setDefaultTimeout(double seconds) = 0;
    /// True when a connection to ip:port succeeded and was shut down cleanly;
    /// false on refusal, time-out or any other error. The socket is always closed.
    virtual bool connectAndShutdown(const std::string& ip, int port) = 0;
};

}  // namespace tarvo::platform
