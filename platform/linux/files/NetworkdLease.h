// The DHCP server of an interface managed by systemd-networkd, from the lease
// file it keeps per interface index: key=value lines such as
// "ADDRESS=192.168.1.50", "SERVER_ADDRESS=192.168.1.1" and "LIFETIME=3600",
// written again at every renewal. The file can outlive the lease: networkd
// leaves it behind when it stops with KeepConfiguration=.
#pragma once

#include "Ipv4Text.h"

#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The SERVER_ADDRESS of a networkd lease file's text in dotted form; "" when
// it has none that is a valid address.
std::string NetworkdServerFromLease(std::string_view text);

// The ADDRESS the lease gave, in dotted form; "" when it has none.
std::string NetworkdAddressFromLease(std::string_view text);

// Where networkd keeps the lease of the interface with this index.
std::string NetworkdLeasePath(int ifindex);

// The server of the lease in `text` when it is in force: its address is one
// of `held`, the addresses the interface holds (an index names another
// interface in another network namespace), and its LIFETIME, counted from
// `written`, has not run out at `now` (a lease without one never runs out).
// "" when such a lease names no server; nothing when it is not in force.
std::optional<std::string> NetworkdServerInForce(std::string_view text, const std::vector<Ipv4Bytes>& held,
                                                 std::time_t written, std::time_t now);

// The same for the file at `path`, read up to the usual cap and counted from
// the time it was written; nothing when the file is missing.
std::optional<std::string> NetworkdServerFromFile(const std::string& path, const std::vector<Ipv4Bytes>& held,
                                                  std::time_t now);
