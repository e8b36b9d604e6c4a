#pragma once

namespace telvane::PortProbe {

// Whether a listening socket could bind the port on every address of the family right now.
// Nothing listens and nothing is connected; a socket that cannot be created counts as free.
bool canBind(int port, bool ipv6);

} // namespace telvane::PortProbe
