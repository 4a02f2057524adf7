// The row of the interface table made from one interface as rtnetlink and its
// driver describe it: the pieces LinkTable puts together.
#pragma once

#include "Netlink.h"

#include "platform/IpHlpApi.h"

#include <string>

// What the driver says of an interface: asked once, then again only after
// the kernel has told of a change to that interface.
struct DriverInfo {
    DWORD speed = 0; // bits per second, 0 when unknown
    std::string driver;
};

// LinkDriver.cpp: what the driver of interface `name` tells through ethtool,
// asked on socket `fd`.
DriverInfo AskDriver(int fd, const std::string& name);

// LinkRow.cpp: the row of `link` and its driver's answers, but for the
// counters.
void DescribeRow(const netlink::Link& link, const DriverInfo& driver, MIB_IFROW& row);
// The counters of `c` in `row`, each cut to its 32 bits.
void PutCounters(MIB_IFROW& row, const netlink::Counters& c);
