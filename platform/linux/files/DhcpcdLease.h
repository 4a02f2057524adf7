// The DHCP server of an interface managed by dhcpcd, from the lease file it
// keeps per interface: the last DHCP acknowledgement as received, a BOOTP
// message whose options carry the server identifier (option 54), the lease
// time (option 51) and the address leased (yiaddr). dhcpcd leaves the file
// behind when it stops, and writes it when the lease is granted.
#pragma once

#include "Ipv4Text.h"

#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The server identifier of the DHCP message in `bytes`, in dotted form; ""
// when the message is not one or carries no valid identifier.
std::string DhcpcdServerFromLease(std::string_view bytes);

// Whether the file called `name` may be a lease dhcpcd kept for the
// interface `ifname`: "IF.lease" or "IF-NETWORK.lease" (dhcpcd 9, the network
// being a Wi-Fi network's name), or either with "dhcpcd-" before it (dhcpcd 6
// to 8).
bool DhcpcdLeaseNameFits(std::string_view name, std::string_view ifname);

// The lease files of the interface `ifname` in the folders dhcpcd versions
// keep them in, with or without a network's name. A file that also fits one
// of `otherInterfaces` with a longer name is that one's: "eth0-x.lease" is
// the lease of an interface "eth0-x" when there is one, else eth0's on the
// network "x". `unreadable`, when given, is set when such a folder is there
// but cannot be listed.
std::vector<std::string> DhcpcdLeaseFiles(const std::string& ifname,
                                          const std::vector<std::string>& otherInterfaces,
                                          bool* unreadable = nullptr);

// The server identifier of the message in `bytes` when it is a lease in
// force: its address is one of `held`, the addresses the interface holds, and
// its lease time, counted from `written`, has not run out at `now` (a message
// without one never runs out). "" when such a lease names no server; nothing
// when the message is no lease in force.
std::optional<std::string> DhcpcdServerInForce(std::string_view bytes, const std::vector<Ipv4Bytes>& held,
                                               std::time_t written, std::time_t now);

// The answer of the most recently written of `paths` that holds a lease in
// force, each read up to the usual cap and counted from the time it was
// written; nothing when none does. `unreadable`, when given, tells whether a
// file was there that could not be read (dhcpcd writes them for root only).
std::optional<std::string> DhcpcdServerFromFiles(const std::vector<std::string>& paths,
                                                 const std::vector<Ipv4Bytes>& held, std::time_t now,
                                                 bool* unreadable = nullptr);
