// The one order in which the back end lists this machine's interfaces in
// every answer that lists them (the own name's addresses, the adapter
// status, the adapter list, the address table): the default route's
// interface first, the others by index, loopback last. The first interface
// of each answer is then the same one, so that the address, the mask, the
// hardware address and the DHCP server shown describe one interface.
#pragma once

#include "NetConfig.h"

#include <optional>
#include <vector>

namespace netservices {

// The links in that order.
std::vector<netconfig::Link> InOrder(std::vector<netconfig::Link> links,
                                     const std::optional<netconfig::DefaultRoute>& route);

// The addresses in the order of their interfaces, each interface's in the
// kernel's order; a loopback address (127.x) counts as the loopback's
// wherever it is.
std::vector<netconfig::Address> InOrder(std::vector<netconfig::Address> addresses,
                                        const std::vector<netconfig::Link>& links,
                                        const std::optional<netconfig::DefaultRoute>& route);

} // namespace netservices
