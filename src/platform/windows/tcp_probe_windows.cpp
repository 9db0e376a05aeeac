#include <winsock2.h>
#include <ws2tcpip.h>

#include <cmath>
#include <string>

#include "platform/windows/native.h"

namespace tarvo::platform::windows {

namespace {

/// Winsock is started once, on first use, and cleaned up at exit.
class Winsock {
public:
    Winsock() {
        WSADATA data{};
        ok_ = WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }
    ~Winsock() {
        if (ok_) WSACleanup();
    }
    Winsock(const Winsock&) = delete;
    Winsock& operator=(const Winsock&) = delete;
    bool ok() const { return ok_; }

private:
    bool ok_ = false;
};

bool winsockReady() {
    static Winsock winsock;
    return winsock.ok();
}

/// Closes the socket on every path.
class Socket {
public:
    Socket() : s_(::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP)) {}
    ~Socket() {
        if (s_ != INVALID_SOCKET) ::closesocket(s_);
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    SOCKET get() const { return s_; }

private:
    SOCKET s_;
};

Result<void> connectionFailure(int code) {
    if (code == WSAECONNREFUSED) return failure(kRefused);
    if (code == WSAETIMEDOUT) return failure(kTimedOut);
    return failure("连接失败（错误代码 " + std::to_string(code) + "）");
}

}  // namespace

Result<void> WinsockTcpProbe::connectAndShutdown(const std::string& ip, int port) {
    if (port < 0 || port > 65535) return failure(kNoSuchPort);
    if (!winsockReady()) return failure("网络功能无法启动（Winsock）");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<u_short>(port));
    if (inet_pton(AF_INET, ip.c_str(), &address.sin_addr) != 1) return failure(kNotAnAddress + ip);

    Socket sock;
    if (sock.get() == INVALID_SOCKET) return connectionFailure(WSAGetLastError());
    u_long nonBlocking = 1;
    if (ioctlsocket(sock.get(), FIONBIO, &nonBlocking) != 0) return connectionFailure(WSAGetLastError());

    if (::connect(sock.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        if (WSAGetLastError() != WSAEWOULDBLOCK) return connectionFailure(WSAGetLastError());
        fd_set writable;
        fd_set failed;
        FD_ZERO(&writable);
        FD_ZERO(&failed);
        FD_SET(sock.get(), &writable);
        FD_SET(sock.get(), &failed);
        const double t = timeout_ > 0 ? timeout_ : 0;
        timeval limit{};
        limit.tv_sec = static_cast<long>(std::floor(t));
        limit.tv_usec = static_cast<long>((t - std::floor(t)) * 1e6);
        // Winsock reports a refused connection in the exception set, its reason in SO_ERROR.
        const int ready = ::select(0, nullptr, &writable, &failed, &limit);
        if (ready == 0) return failure(kTimedOut);
        if (ready < 0) return connectionFailure(WSAGetLastError());
        int soError = 0;
        int len = sizeof soError;
        if (getsockopt(sock.get(), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&soError), &len) != 0)
            return connectionFailure(WSAGetLastError());
        if (soError != 0) return connectionFailure(soError);
        if (FD_ISSET(sock.get(), &failed) || !FD_ISSET(sock.get(), &writable)) return failure(kRefused);
    }
    if (::shutdown(sock.get(), SD_BOTH) != 0) return connectionFailure(WSAGetLastError());
    return {};
}

}  // namespace tarvo::platform::windows
