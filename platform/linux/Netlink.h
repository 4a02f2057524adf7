// The rtnetlink pieces the interface table and the network parameters share:
// a socket for dump requests, one dump received whole, the one way a read asks
// again when a dump is disturbed, the walk over a message's attributes, and
// the link record with the one parser of link messages.
#pragma once

#include <linux/netlink.h>
#include <linux/rtnetlink.h>

#include <cstddef>

#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace netlink {

// Room for the largest piece of a dump the kernel sends in one go (it caps
// them near 32 KiB); a longer message still makes the buffer grow.
constexpr std::size_t InitialBufferSize = 64 * 1024;

// A NETLINK_ROUTE socket bound to a port of its own, whose receives give up
// after `timeoutSeconds` (a silent kernel would be a broken one, and the
// monitor must not hang on it). -1 when it cannot be made; `portId` is the
// port the kernel answers to.
int OpenDumpSocket(int timeoutSeconds, std::uint32_t& portId);

// A NETLINK_ROUTE socket that hears the kernel tell of changes to the
// `groups` (RTMGRP_*), without waiting. -1 when it cannot be made.
int OpenWatchSocket(std::uint32_t groups);

// Whether socket `fd` of OpenWatchSocket heard of a change since it was made
// (or lost word of some).
bool Heard(int fd);

enum class DumpResult {
    Done,
    Interrupted, // the set of objects changed while the kernel dumped it
    Truncated,   // a message did not fit the buffer, which is larger now
    Unsupported, // the kernel does not know the request
    Failed,
};

// Sends `request` (a dump request; its sequence number is set to `seq`) on
// `fd` and hands each message of the answer to `onMessage(context, message)`,
// until the kernel says the dump is done. Messages of other requests or other
// senders are skipped. `buffer` holds at least one datagram and grows when
// one did not fit.
DumpResult Dump(int fd, std::uint32_t portId, std::uint32_t seq, nlmsghdr* request, std::vector<char>& buffer,
                void* context, void (*onMessage)(void* context, const nlmsghdr* message));

// The same with anything callable with each message.
template <typename F>
DumpResult Dump(int fd, std::uint32_t portId, std::uint32_t seq, nlmsghdr* request, std::vector<char>& buffer,
                F&& onMessage)
{
    using Handler = std::remove_reference_t<F>;
    return Dump(fd, portId, seq, request, buffer, &onMessage,
                [](void* context, const nlmsghdr* h) { (*static_cast<Handler*>(context))(h); });
}

// How often one read asks for a dump that keeps being disturbed (the objects
// changed while the kernel listed them) before it gives up for this time.
constexpr int MaxAttempts = 8;

enum class ReadResult {
    Complete,  // an answer came whole
    Disturbed, // every attempt was disturbed: no answer may be taken as good
    Refused,   // the kernel does not know the request
    Failed,    // the socket or the kernel's answer went wrong
};

// Runs `attempt(context)` until it gives Done, at most MaxAttempts times: a
// dump that was Interrupted, or Truncated (the buffer is larger now), is asked
// again; the attempt forgets what an abandoned dump gave before it asks.
ReadResult Retry(void* context, DumpResult (*attempt)(void* context));

template <typename F>
ReadResult Retry(F&& attempt)
{
    using Attempt = std::remove_reference_t<F>;
    return Retry(&attempt, [](void* context) { return (*static_cast<Attempt*>(context))(); });
}

// Walks the attributes following a fixed header of `headerSize` bytes. False
// when the message is too short to hold the header.
template <typename F>
bool ForEachAttribute(const nlmsghdr* h, std::size_t headerSize, F&& f)
{
    const std::size_t start = NLMSG_SPACE(headerSize);
    if (h->nlmsg_len < NLMSG_LENGTH(headerSize))
        return false;
    if (h->nlmsg_len <= start)
        return true;
    int left = static_cast<int>(h->nlmsg_len - start);
    for (auto* a = reinterpret_cast<const rtattr*>(reinterpret_cast<const char*>(h) + start); RTA_OK(a, left);
         a = RTA_NEXT(a, left))
        f(a);
    return true;
}

// Walks the attributes nested in attribute `a`.
template <typename F>
void ForEachNested(const rtattr* a, F&& f)
{
    int left = static_cast<int>(RTA_PAYLOAD(a));
    for (auto* n = static_cast<const rtattr*>(RTA_DATA(a)); RTA_OK(n, left); n = RTA_NEXT(n, left))
        f(n);
}

// The text of a string attribute, up to its terminating zero if it has one.
inline std::string AttributeText(const rtattr* a)
{
    const char* p = static_cast<const char*>(RTA_DATA(a));
    return std::string(p, ::strnlen(p, RTA_PAYLOAD(a)));
}

// The value of a fixed-size attribute; false, and `value` untouched, when
// the attribute is shorter.
template <typename T>
bool AttributeValue(const rtattr* a, T& value)
{
    static_assert(std::is_trivially_copyable_v<T>);
    if (RTA_PAYLOAD(a) < sizeof value)
        return false;
    std::memcpy(&value, RTA_DATA(a), sizeof value);
    return true;
}

// One interface as a link message describes it: the interface table and the
// network parameters read the same record.
struct Link {
    int index = 0;
    std::string name;
    unsigned short type = 0; // ARPHRD_*
    unsigned flags = 0;      // IFF_*
    std::vector<std::uint8_t> address;
    std::string kind;           // the driver kind of a virtual link ("bridge", "veth"...), "" for hardware
    std::uint8_t operState = 0; // IF_OPER_*; IF_OPER_UNKNOWN (0) when not told
    std::uint32_t mtu = 0;
};

// The counters of one interface at the moment of the dump: those of the
// kernel's that make up a row of the interface table, nothing more.
struct Counters {
    std::uint64_t rxBytes, rxPackets, multicast, rxDropped, rxErrors, rxNoHandler;
    std::uint64_t txBytes, txPackets, txDropped, txErrors;
};

struct Sample {
    int index;
    Counters counters;
    bool wide; // the kernel's 64-bit counters, not its older 32-bit ones
};

// An RTM_NEWLINK message's interface into `link` and its counters into
// `sample`, each when not null. False when the message describes no interface.
bool ReadLinkMessage(const nlmsghdr* h, Link* link, Sample* sample);
// An RTM_NEWSTATS message's counters. False when it describes no interface.
bool ReadStatsMessage(const nlmsghdr* h, Sample& sample);

} // namespace netlink
