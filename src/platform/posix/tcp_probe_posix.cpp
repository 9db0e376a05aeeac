#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/posix/native.h"

namespace tarvo::platform::posix {

namespace {

/// Closes the socket on every path.
class Socket {
public:
    Socket() : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {}
    ~Socket() {
        if (fd_ >= 0) ::close(fd_);
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    int fd() const { return fd_; }

private:
    int fd_;
};

Result<void> connectionFailure(int err) {
    if (err == ECONNREFUSED) return failure(kRefused);
    if (err == ETIMEDOUT) return failure(kTimedOut);
    return failure(std::string("连接失败：") + std::strerror(err));
}

}  // namespace

Result<void> PosixTcpProbe::connectAndShutdown(const std::string& ip, int port) {
    if (port < 0 || port > 65535) return failure(kNoSuchPort);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    if (inet_pton(AF_INET, ip.c_str(), &address.sin_addr) != 1) return failure(kNotAnAddress + ip);

    Socket sock;
    if (sock.fd() < 0) return connectionFailure(errno);
    const int flags = fcntl(sock.fd(), F_GETFL, 0);
    if (flags < 0 || fcntl(sock.fd(), F_SETFL, flags | O_NONBLOCK) < 0) return connectionFailure(errno);

    if (::connect(sock.fd(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        if (errno != EINPROGRESS) return connectionFailure(errno);
        pollfd p{sock.fd(), POLLOUT, 0};
        int ready;
        do {
            ready = ::poll(&p, 1, static_cast<int>(timeout_ * 1000));
        } while (ready < 0 && errno == EINTR);
        if (ready == 0) return failure(kTimedOut);
        if (ready < 0) return connectionFailure(errno);
        int soError = 0;
        socklen_t len = sizeof soError;
        if (getsockopt(sock.fd(), SOL_SOCKET, SO_ERROR, &soError, &len) != 0) return connectionFailure(errno);
        if (soError != 0) return connectionFailure(soError);
    }
    if (::shutdown(sock.fd(), SHUT_RDWR) != 0) return connectionFailure(errno);
    return {};
}

}  // namespace tarvo::platform::posix
