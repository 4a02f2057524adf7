// What a running dhcpcd says of an interface's lease on its unprivileged
// control socket, which any user may ask (the lease files are root's alone).
// The question is dhcpcd's own arguments, each closed by a NUL, e.g.
// "dhcpcd\0-4\0-U\0eth0\0"; the answer a native size_t count of leases, then
// for each a native size_t length and that many bytes of NUL-closed
// "new_NAME=VALUE" settings, among them new_ip_address and
// new_dhcp_server_identifier.
#pragma once

#include "Ipv4Text.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The server of the DHCP lease in the answer `reply` whose address is one of
// `held`, in dotted form ("" when it names none); nothing when the answer is
// incomplete or holds no such lease.
std::optional<std::string> DhcpcdServerFromReply(std::string_view reply, const std::vector<Ipv4Bytes>& held);

// The sockets on which dhcpcd may answer for `ifname`, in the order to ask:
// the daemon of its IPv4 alone, the daemon of the interface, the manager of
// every interface.
std::vector<std::string> DhcpcdControlSockets(const std::string& ifname);

// dhcpcd's answer on the socket at `path` to the question of the IPv4 lease
// of `ifname`, waiting at most `timeoutMs` in all; nothing when no dhcpcd
// listens there or it does not answer whole in time.
std::optional<std::string> AskDhcpcd(const std::string& path, const std::string& ifname, int timeoutMs);
