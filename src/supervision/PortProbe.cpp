/*
 * Tests a port by binding a throwaway TCP socket to it and closing the socket at once.
 */
#include "supervision/PortProbe.h"

#include <algorithm>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace telvane::PortProbe {

bool canBind(int port, bool ipv6)
{
    const int fd = ::socket(ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return true;
    // Lets the bind succeed when only closed connections in TIME_WAIT still hold the port.
    const int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    // Out-of-range ports are clamped: 70000 probes 65535, and -1 becomes 0, which asks the system
    // for any free port.
    const auto port16 = htons(static_cast<uint16_t>(std::clamp(port, 0, 65535)));
    int result;
    if (ipv6) {
        ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &one, sizeof one);
        sockaddr_in6 address{};
        address.sin6_family = AF_INET6;
        address.sin6_port = port16;
        address.sin6_addr = in6addr_any;
        result = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    } else {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = port16;
        address.sin_addr.s_addr = htonl(INADDR_ANY);
        result = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    }
    ::close(fd);
    // Any bind error counts as not bindable, including a lack of permission for a low port.
    return result == 0;
}

} // namespace telvane::PortProbe
