// The inside of LinkTable: its sockets and the kernel's messages
// (LinkTableKernel.cpp), and the cache of interfaces with their rows and
// lives that each read completes (LinkTable.cpp).
#pragma once

#include "LinkTable.h"

#include "LinkRow.h"
#include "Netlink.h"

#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

using netlink::DumpResult;
using netlink::ReadResult;
using netlink::Sample;

struct LinkTable::Impl {
    ~Impl() { Close(); }

    ReadResult Read(std::vector<MIB_IFROW>& rows, std::vector<MIB_IF_ROW2>& wide);
    void Close();

    bool answered = false; // some read has completed

private:
    bool Open();
    bool OpenRequestSocket();
    bool DrainNotifications();
    void ForgetEverything();

    // One interface as the last link dump described it, with its row ready
    // but for the counters.
    struct Known {
        netlink::Link link;
        MIB_IFROW row;
        // This life of the interface (see NET_LUID).
        NET_LUID luid = 0;
        // The read that last made a row of this link, so that a dump naming
        // an interface twice while it changed under us still gives one row.
        std::uint32_t seen = 0;
    };

    template <typename F>
    DumpResult Dump(nlmsghdr* request, F&& onMessage);
    DumpResult DumpLinks(std::vector<netlink::Link>* fresh, std::vector<Sample>* samples);
    DumpResult DumpStats(std::vector<Sample>& samples);
    DumpResult Attempt(std::vector<MIB_IFROW>& rows, std::vector<MIB_IF_ROW2>& wide);
    DumpResult Settle(DumpResult result);

    void Commit(std::vector<netlink::Link>& fresh);
    NET_LUID LifeOf(const netlink::Link& link);
    void Describe(Known& known);
    Known* Find(int index);
    bool MakeRows(std::vector<MIB_IFROW>& rows, std::vector<MIB_IF_ROW2>& wide);

    int request_ = -1; // dumps and ethtool questions
    int notify_ = -1;  // link changes told by the kernel
    std::uint32_t portId_ = 0;
    std::uint32_t seq_ = 0;
    std::vector<char> buffer_;

    // Until the counters dump proves unknown, counters come from it; after,
    // from the link dump.
    bool statsDump_ = true;
    bool linksStale_ = true;

    std::vector<Known> links_;                           // in the kernel's order
    std::vector<std::pair<int, std::uint32_t>> byIndex_; // ifindex -> links_ position
    std::size_t hint_ = 0;
    std::unordered_map<int, DriverInfo> drivers_;
    std::vector<netlink::Link> fresh_;
    std::vector<Known> committed_;
    std::vector<Sample> samples_;
    std::vector<MIB_IFROW> built_; // rows being made, handed over when whole
    std::vector<MIB_IF_ROW2> builtWide_;
    std::uint32_t generation_ = 0;

    // The indexes of interfaces the kernel said were gone since the last
    // link dump: one that shows again under such an index is a new life.
    std::vector<int> ended_;
    // Notifications were lost: an interface is taken for the one known under
    // its index only while its name and address are the same.
    bool endsUnknown_ = true;
    NET_LUID lastLuid_ = 0;
};
