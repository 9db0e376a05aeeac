/*
 * Tests whether an IPv4 address accepts a TCP connection on a port within a time limit, sending no
 * data of its own. The port, Winsock and the address are checked before a socket exists; then a
 * non-blocking connect is started, and select waits for its outcome. Each failure gives plain
 * false, without a cause.
 */
#include <winsock2.h>
#include <ws2tcpip.h>

#include <cmath>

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

}  // namespace

bool WinsockTcpProbe::connectAndShutdown(const std::string& ip, int port) {
    if (port < 0 || port > 65535) return false;
    if (!winsockReady()) return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<u_short>(port));
    // Accepts only a numeric IPv4 address; a host name gives 0 and ends the probe without a
    // lookup.
    if (inet_pton(AF_INET, ip.c_str(), &address.sin_addr) != 1) return false;

    Socket sock;
    if (sock.get() == INVALID_SOCKET) return false;
    u_long nonBlocking = 1;
    // Without this, connect would block for the system's own timeout and timeout_ would have no
    // effect.
    if (ioctlsocket(sock.get(), FIONBIO, &nonBlocking) != 0) return false;

    if (::connect(sock.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        // WSAEWOULDBLOCK means the attempt is under way; other errors are final.
        if (WSAGetLastError() != WSAEWOULDBLOCK) return false;
        fd_set writable;
        fd_set failed;
        FD_ZERO(&writable);
        FD_ZERO(&failed);
        FD_SET(sock.get(), &writable);
        FD_SET(sock.get(), &failed);
        // Zero, negative and NaN timeouts become 0, which makes select poll once. A timeout of 2.5
        // splits into 2 seconds and 500000 microseconds.
        const double t = timeout_ > 0 ? timeout_ : 0;
        timeval limit{};
        limit.tv_sec = static_cast<long>(std::floor(t));
        limit.tv_usec = static_cast<long>((t - std::floor(t)) * 1e6);
        // Winsock reports a refused connection in the exception set.
        const int ready = ::select(0, nullptr, &writable, &failed, &limit);
        if (ready <= 0 || FD_ISSET(sock.get(), &failed) || !FD_ISSET(sock.get(), &writable)) return false;
        // Being writable is not taken as proof: a pending socket error still fails the probe.
        int soError = 0;
        int len = sizeof soError;
        if (getsockopt(sock.get(), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&soError), &len) != 0 ||
            soError != 0)
            return false;
    }
    return ::shutdown(sock.get(), SD_BOTH) == 0;
}

}  // namespace tarvo::platform::windows
