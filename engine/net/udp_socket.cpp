/*
 * Wraps one IPv4 datagram descriptor, where -1 stands for "no socket" and makes the calls that
 * need one return early. `bind` creates the descriptor, so it has to succeed before broadcast,
 * sending or receiving can work. Addresses cross the interface as dotted text and ports in host
 * order; both are converted at each system call. The interface listing at the end is independent
 * of any socket.
 */
#include "engine/net/udp_socket.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace velkstra::net {

namespace {

// Parses numeric addresses only, with no name lookup. The copy into a string supplies the
// terminating zero that `inet_pton` needs and a `string_view` may lack.
bool to_sockaddr(std::string_view address, std::uint16_t port, sockaddr_in& out) {
    out = {};
    out.sin_family = AF_INET;
    out.sin_port = htons(port);
    const std::string text(address);
    return inet_pton(AF_INET, text.c_str(), &out.sin_addr) == 1;
}

}  // namespace

UdpSocket::~UdpSocket() { close(); }

// Leaving -1 behind keeps the moved-from object's destructor from closing the descriptor now owned
// here.
UdpSocket::UdpSocket(UdpSocket&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

UdpSocket& UdpSocket::operator=(UdpSocket&& other) noexcept {
    if (this != &other) {
        close();
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

bool UdpSocket::valid_address(std::string_view address) {
    sockaddr_in probe{};
    if (address.size() > 15) return false;
    return to_sockaddr(address, 0, probe);
}

bool UdpSocket::bind(std::string_view address, std::uint16_t port, int receive_buffer) {
    // Any earlier socket is gone from here on, even if the new address then fails to parse.
    close();
    sockaddr_in addr{};
    if (!to_sockaddr(address, port, addr)) return false;
    fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd_ < 0) return false;
    // The result is ignored: a refused size leaves the system's buffer and binding goes on.
    if (receive_buffer > 0) ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receive_buffer, sizeof receive_buffer);
    if (::bind(fd_, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
        close();
        return false;
    }
    return true;
}

bool UdpSocket::set_broadcast(bool enabled) {
    if (fd_ < 0) return false;
    const int value = enabled ? 1 : 0;
    return ::setsockopt(fd_, SOL_SOCKET, SO_BROADCAST, &value, sizeof value) == 0;
}

void UdpSocket::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

std::uint16_t UdpSocket::local_port() const {
    if (fd_ < 0) return 0;
    sockaddr_in addr{};
    socklen_t size = sizeof addr;
    // Asks the kernel, since a bind to port 0 leaves the choice of port to it.
    if (::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &size) != 0) return 0;
    return ntohs(addr.sin_port);
}

bool UdpSocket::send_to(std::string_view address, std::uint16_t port, std::string_view bytes) {
    if (fd_ < 0 || bytes.size() > MAX_DATAGRAM) return false;
    sockaddr_in addr{};
    if (!to_sockaddr(address, port, addr)) return false;
    const auto sent = ::sendto(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
    return sent == static_cast<ssize_t>(bytes.size());
}

std::optional<Datagram> UdpSocket::receive() {
    if (fd_ < 0) return std::nullopt;
    char buffer[MAX_DATAGRAM];
    sockaddr_in from{};
    socklen_t size = sizeof from;
    while (true) {
        const auto got = ::recvfrom(fd_, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &size);
        if (got < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;  // EAGAIN, or an ICMP error surfaced as ECONNREFUSED: nothing to read
        }
        char text[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &from.sin_addr, text, sizeof text);
        // The explicit length preserves zero bytes, and an empty datagram still yields a
        // `Datagram`, distinct from nothing waiting.
        return Datagram{text, ntohs(from.sin_port), std::string(buffer, static_cast<std::size_t>(got))};
    }
}

std::vector<std::string> local_ipv4_addresses() {
    std::vector<std::string> out;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return out;
    for (ifaddrs* it = list; it; it = it->ifa_next) {
        // An interface entry may have no address, so the null test must precede the family test.
        // Loopback is listed too when up.
        if (!it->ifa_addr || it->ifa_addr->sa_family != AF_INET || !(it->ifa_flags & IFF_UP)) continue;
        char text[INET_ADDRSTRLEN] = {};
        const auto* in = reinterpret_cast<const sockaddr_in*>(it->ifa_addr);
        if (inet_ntop(AF_INET, &in->sin_addr, text, sizeof text)) out.emplace_back(text);
    }
    freeifaddrs(list);
    return out;
}

}  // namespace velkstra::net
