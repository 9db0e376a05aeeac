/*
 * Checks whether an IPv4 address accepts a TCP connection, using a non-blocking connect whose wait
 * poll bounds by timeout_, then shuts the connection down at once.
 */
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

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

}  // namespace

bool PosixTcpProbe::connectAndShutdown(const std::string& ip, int port) {
    if (port < 0 || port > 65535) return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    // inet_pton takes only dotted-decimal text, so a host name returns false here without any
    // lookup.
    if (inet_pton(AF_INET, ip.c_str(), &address.sin_addr) != 1) return false;

    Socket sock;
    if (sock.fd() < 0) return false;
    const int flags = fcntl(sock.fd(), F_GETFL, 0);
    if (flags < 0 || fcntl(sock.fd(), F_SETFL, flags | O_NONBLOCK) < 0) return false;

    if (::connect(sock.fd(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        // EINPROGRESS means the handshake is still under way; other errors end the probe.
        if (errno != EINPROGRESS) return false;
        pollfd p{sock.fd(), POLLOUT, 0};
        int ready;
        do {
            // timeout_ is in seconds and poll wants milliseconds: 1.5 becomes 1500.
            ready = ::poll(&p, 1, static_cast<int>(timeout_ * 1000));
        } while (ready < 0 && errno == EINTR);
        if (ready <= 0) return false;
        // Writable only says the attempt has ended; SO_ERROR tells success (0) from a failure such
        // as ECONNREFUSED.
        int soError = 0;
        socklen_t len = sizeof soError;
        if (getsockopt(sock.fd(), SOL_SOCKET, SO_ERROR, &soError, &len) != 0 || soError != 0) return false;
    }
    return ::shutdown(sock.fd(), SHUT_RDWR) == 0;
}

}  // namespace tarvo::platform::posix
