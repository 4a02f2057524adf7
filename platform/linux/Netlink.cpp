/*
 * Talks to the kernel's routing netlink family and turns its answers into link records and counter
 * samples. OpenDumpSocket gives a blocking socket with a receive timeout and the port id the
 * kernel chose; Dump sends one request on it and passes each answer message of that request to a
 * callback. A change seen on an OpenWatchSocket socket, checked with Heard, marks a finished dump
 * as disturbed. Retry repeats an attempt while it is interrupted or truncated; a truncated read
 * has already grown the shared buffer for the next try. ReadLinkMessage and ReadStatsMessage
 * decode single messages into Link and Sample.
 */
#include "Netlink.h"

#include <net/if.h>

#include <linux/if_link.h>

#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace netlink {
namespace {

// Newer kernels append counters to the structure and older ones stop short
// of ours: a counter the kernel did not send stays zero.
template <typename Stats>
void ReadCounters(const rtattr* a, Counters& c)
{
    const auto* data = static_cast<const unsigned char*>(RTA_DATA(a));
    const std::size_t length = RTA_PAYLOAD(a);
    // A field is copied only when all its bytes lie inside the payload, e.g. an 8-byte field at
    // offset 64 needs at least 72 bytes; otherwise it stays zero.
    auto take = [&](std::size_t offset, auto field, std::uint64_t& to) {
        decltype(field) v = 0;
        if (offset + sizeof v <= length)
            std::memcpy(&v, data + offset, sizeof v);
        to = v;
    };
    take(offsetof(Stats, rx_bytes), decltype(Stats::rx_bytes){}, c.rxBytes);
    take(offsetof(Stats, rx_packets), decltype(Stats::rx_packets){}, c.rxPackets);
    take(offsetof(Stats, multicast), decltype(Stats::multicast){}, c.multicast);
    take(offsetof(Stats, rx_dropped), decltype(Stats::rx_dropped){}, c.rxDropped);
    take(offsetof(Stats, rx_errors), decltype(Stats::rx_errors){}, c.rxErrors);
    take(offsetof(Stats, rx_nohandler), decltype(Stats::rx_nohandler){}, c.rxNoHandler);
    take(offsetof(Stats, tx_bytes), decltype(Stats::tx_bytes){}, c.txBytes);
    take(offsetof(Stats, tx_packets), decltype(Stats::tx_packets){}, c.txPackets);
    take(offsetof(Stats, tx_dropped), decltype(Stats::tx_dropped){}, c.txDropped);
    take(offsetof(Stats, tx_errors), decltype(Stats::tx_errors){}, c.txErrors);
}

} // namespace

int OpenDumpSocket(int timeoutSeconds, std::uint32_t& portId)
{
    const int fd = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
    if (fd < 0)
        return -1;
    sockaddr_nl local{};
    local.nl_family = AF_NETLINK;
    socklen_t len = sizeof local;
    // Binding with port id 0 lets the kernel pick one; getsockname reads it back because Dump
    // keeps only messages addressed to that port.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0
        || ::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &len) != 0 || len != sizeof local
        || local.nl_family != AF_NETLINK) {
        ::close(fd);
        return -1;
    }
    portId = local.nl_pid;
    // After this many seconds without data recvmsg fails, which Dump reports as Failed rather than
    // blocking forever.
    timeval timeout{timeoutSeconds, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    return fd;
}

int OpenWatchSocket(std::uint32_t groups)
{
    // Non-blocking and joined to the given multicast groups: any notification queued here means a
    // table changed since the bind.
    const int fd = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_ROUTE);
    if (fd < 0)
        return -1;
    sockaddr_nl local{};
    local.nl_family = AF_NETLINK;
    local.nl_groups = groups;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool Heard(int fd)
{
    char byte;
    for (;;) {
        // Peeks so nothing is consumed; any datagram waiting counts as heard, and so does any
        // error other than EAGAIN or EWOULDBLOCK, such as an overflowed queue.
        if (::recv(fd, &byte, sizeof byte, MSG_DONTWAIT | MSG_PEEK) >= 0)
            return true;
        if (errno != EINTR)
            return errno != EAGAIN && errno != EWOULDBLOCK;
    }
}

DumpResult Dump(int fd, std::uint32_t portId, std::uint32_t seq, nlmsghdr* request, std::vector<char>& buffer,
                void* context, void (*onMessage)(void* context, const nlmsghdr* message))
{
    // The sequence number ties each answer to this request; Dump skips messages with another one.
    request->nlmsg_seq = seq;
    request->nlmsg_pid = 0;
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    ssize_t sent;
    do
        sent =
            ::sendto(fd, request, request->nlmsg_len, 0, reinterpret_cast<sockaddr*>(&kernel), sizeof kernel);
    while (sent < 0 && errno == EINTR);
    if (sent != static_cast<ssize_t>(request->nlmsg_len))
        return DumpResult::Failed;

    bool interrupted = false;
    for (;;) {
        sockaddr_nl from{};
        iovec iov{buffer.data(), buffer.size()};
        msghdr msg{};
        msg.msg_name = &from;
        msg.msg_namelen = sizeof from;
        msg.msg_iov = &iov;
        msg.msg_iovlen = 1;
        // With MSG_TRUNC the result is the datagram's full length even when the buffer is shorter,
        // so the buffer can be grown to fit.
        const ssize_t got = ::recvmsg(fd, &msg, MSG_TRUNC);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return DumpResult::Failed;
        }
        if ((msg.msg_flags & MSG_TRUNC) || static_cast<std::size_t>(got) > buffer.size()) {
            // E.g. a 16384-byte buffer and a 20000-byte datagram grow the buffer to 32768; the
            // rest of this dump is lost, so the whole attempt must be repeated.
            buffer.resize(std::max(buffer.size() * 2, static_cast<std::size_t>(got)));
            return DumpResult::Truncated;
        }
        // Messages from a nonzero port come from another process, not from the kernel.
        if (from.nl_pid != 0)
            continue;
        int left = static_cast<int>(got);
        const nlmsghdr* h = reinterpret_cast<const nlmsghdr*>(buffer.data());
        for (; NLMSG_OK(h, left); h = NLMSG_NEXT(h, left)) {
            // Whatever is left of an earlier, abandoned request is not ours.
            if (h->nlmsg_seq != seq || h->nlmsg_pid != portId)
                continue;
            // The flag can be on any part; reading continues to NLMSG_DONE and the dump as a whole
            // is reported interrupted.
            if (h->nlmsg_flags & NLM_F_DUMP_INTR)
                interrupted = true;
            if (h->nlmsg_type == NLMSG_DONE) {
                // NLMSG_DONE may carry an int error code after its header; a shorter one counts as
                // success.
                int error = 0;
                if (h->nlmsg_len >= NLMSG_LENGTH(sizeof error))
                    std::memcpy(&error, NLMSG_DATA(h), sizeof error);
                if (error < 0)
                    return error == -EOPNOTSUPP || error == -EINVAL ? DumpResult::Unsupported
                                                                    : DumpResult::Failed;
                return interrupted ? DumpResult::Interrupted : DumpResult::Done;
            }
            if (h->nlmsg_type == NLMSG_ERROR) {
                nlmsgerr err;
                if (h->nlmsg_len < NLMSG_LENGTH(sizeof err))
                    return DumpResult::Failed;
                std::memcpy(&err, NLMSG_DATA(h), sizeof err);
                // An error value of zero is an acknowledgement, not a failure.
                if (err.error == 0)
                    continue;
                // These two codes mean the kernel does not serve this request, which Retry turns
                // into Refused.
                if (err.error == -EOPNOTSUPP || err.error == -EINVAL)
                    return DumpResult::Unsupported;
                return DumpResult::Failed;
            }
            if (h->nlmsg_type == NLMSG_NOOP)
                continue;
            if (h->nlmsg_type == NLMSG_OVERRUN)
                return DumpResult::Failed;
            onMessage(context, h);
        }
        // A header that claims more than was received is no message of the kernel's.
        if (left >= static_cast<int>(sizeof(nlmsghdr)))
            return DumpResult::Failed;
    }
}

ReadResult Retry(void* context, DumpResult (*attempt)(void* context))
{
    // Only Interrupted and Truncated try again, at most MaxAttempts times in all; every other
    // result ends the loop at once.
    for (int i = 0; i < MaxAttempts; ++i) {
        switch (attempt(context)) {
        case DumpResult::Done:
            return ReadResult::Complete;
        case DumpResult::Interrupted:
        case DumpResult::Truncated:
            continue;
        case DumpResult::Unsupported:
            return ReadResult::Refused;
        case DumpResult::Failed:
            return ReadResult::Failed;
        }
    }
    // The objects change faster than they can be listed. A disturbed list may
    // name one twice or miss one, so none of them is an answer.
    return ReadResult::Disturbed;
}

// Either output may be null; only the given ones are filled, and false means the message is no
// usable link message.
bool ReadLinkMessage(const nlmsghdr* h, Link* link, Sample* sample)
{
    if (h->nlmsg_type != RTM_NEWLINK || h->nlmsg_len < NLMSG_LENGTH(sizeof(ifinfomsg)))
        return false;
    ifinfomsg info;
    std::memcpy(&info, NLMSG_DATA(h), sizeof info);
    if (info.ifi_index <= 0)
        return false;

    if (sample) {
        sample->index = info.ifi_index;
        // Reset so counters of an earlier message never carry over when this one lacks statistics.
        sample->counters = Counters{};
        sample->wide = false;
    }
    if (link) {
        *link = Link{};
        link->index = info.ifi_index;
        link->type = info.ifi_type;
        link->flags = info.ifi_flags;
    }
    ForEachAttribute(h, sizeof(ifinfomsg), [&](const rtattr* a) {
        if (sample) {
            // The wide flag makes IFLA_STATS64 win in either order: it overwrites 32-bit counters
            // read before it, and IFLA_STATS after it is skipped.
            if (a->rta_type == IFLA_STATS64) {
                ReadCounters<rtnl_link_stats64>(a, sample->counters);
                sample->wide = true;
                return;
            }
            if (a->rta_type == IFLA_STATS) {
                if (!sample->wide)
                    ReadCounters<rtnl_link_stats>(a, sample->counters);
                return;
            }
        }
        // Without a sample, statistics attributes fall through to the switch, whose default
        // ignores them.
        if (!link)
            return;
        switch (a->rta_type) {
        case IFLA_IFNAME:
            link->name = AttributeText(a);
            break;
        case IFLA_MTU:
            AttributeValue(a, link->mtu);
            break;
        case IFLA_ADDRESS: {
            const auto* p = static_cast<const std::uint8_t*>(RTA_DATA(a));
            // The length comes from the payload, so hardware addresses of any size are kept whole.
            link->address.assign(p, p + RTA_PAYLOAD(a));
            break;
        }
        case IFLA_OPERSTATE:
            if (RTA_PAYLOAD(a) >= 1)
                link->operState = *static_cast<const std::uint8_t*>(RTA_DATA(a));
            break;
        case IFLA_LINKINFO:
            // The kind is only present for virtual links; a plain device keeps an empty kind.
            ForEachNested(a, [&](const rtattr* n) {
                if (n->rta_type == IFLA_INFO_KIND)
                    link->kind = AttributeText(n);
            });
            break;
        default:
            break;
        }
    });
    return true;
}

bool ReadStatsMessage(const nlmsghdr* h, Sample& sample)
{
    if (h->nlmsg_type != RTM_NEWSTATS || h->nlmsg_len < NLMSG_LENGTH(sizeof(if_stats_msg)))
        return false;
    if_stats_msg msg;
    std::memcpy(&msg, NLMSG_DATA(h), sizeof msg);
    // The index is unsigned here; zero and values that do not fit an int are rejected.
    if (msg.ifindex == 0 || msg.ifindex > 0x7FFFFFFF)
        return false;
    sample.index = static_cast<int>(msg.ifindex);
    sample.counters = Counters{};
    sample.wide = false;
    // Only the 64-bit link counters are read; wide stays false when the message lacks them.
    ForEachAttribute(h, sizeof(if_stats_msg), [&](const rtattr* a) {
        if (a->rta_type == IFLA_STATS_LINK_64) {
            ReadCounters<rtnl_link_stats64>(a, sample.counters);
            sample.wide = true;
        }
    });
    return true;
}

} // namespace netlink
