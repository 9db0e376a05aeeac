#pragma once
#include <string>

#include "result.h"

namespace tarvo::platform {

/// The reasons a probe gives on every platform; other errors name the system's own reason.
inline constexpr const char* kNoSuchPort = "端口号超出范围（0 到 65535）";
inline constexpr const char* kNotAnAddress = "不是 IPv4 地址：";
inline constexpr const char* kRefused = "连接被拒绝";
inline constexpr const char* kTimedOut = "连接超时";

/// Tries a TCP connection over IPv4.
class TcpProbe {
public:
    virtual ~TcpProbe() = default;
    /// Process-wide time-out for connection attempts, set once at start-up.
    virtual void setDefaultTimeout(double seconds) = 0;
    /// Succeeds when a connection to ip:port was made and shut down cleanly; fails with the
    /// reason on refusal, time-out, an address or port no connection can have, or any other
    /// error. The socket is always closed.
    virtual Result<void> connectAndShutdown(const std::string& ip, int port) = 0;
};

}  // namespace tarvo::platform
