// LinkTable's sockets: the one it asks on, the one the kernel tells of link
// changes on, and the two dumps it asks for.
#include "LinkTableImpl.h"

#include <linux/if_link.h>
#include <linux/rtnetlink.h>

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

// Also runs from the destructor and after a failed read; with both descriptors reset to -1, the
// next Open reopens both, and another Close closes nothing.
void LinkTable::Impl::Close()
{
    if (request_ >= 0)
        ::close(request_);
    if (notify_ >= 0)
        ::close(notify_);
    request_ = -1;
    notify_ = -1;
}

// After this the next Attempt dumps the links again, LifeOf matches interfaces by name and address
// as well as index, and each driver is asked again.
void LinkTable::Impl::ForgetEverything()
{
    linksStale_ = true;
    endsUnknown_ = true;
    drivers_.clear();
}

bool LinkTable::Impl::OpenRequestSocket()
{
    if (request_ >= 0)
        ::close(request_);
    request_ = netlink::OpenDumpSocket(2, portId_);
    return request_ >= 0;
}

template <typename F>
DumpResult LinkTable::Impl::Dump(nlmsghdr* request, F&& onMessage)
{
    // Every dump goes over request_ with buffer_, under the next sequence number.
    return netlink::Dump(request_, portId_, ++seq_, request, buffer_, onMessage);
}

bool LinkTable::Impl::Open()
{
    // A half-open pair is never kept: either both are already open, or both are closed and opened
    // again.
    if (request_ >= 0 && notify_ >= 0)
        return true;
    Close();
    if (buffer_.size() < netlink::InitialBufferSize)
        buffer_.resize(netlink::InitialBufferSize);
    // Listen before the first dump, so that no change between the two is lost.
    notify_ = netlink::OpenWatchSocket(RTMGRP_LINK);
    if (notify_ < 0)
        return false;
    if (!OpenRequestSocket())
        return false;
    // Nothing heard while closed can be trusted to have been heard.
    ForgetEverything();
    return true;
}

// Reads every queued notification without waiting, until EAGAIN. Only an unexpected error returns
// false; lost or overlong messages just make everything be read anew.
bool LinkTable::Impl::DrainNotifications()
{
    for (;;) {
        sockaddr_nl from{};
        socklen_t fromLen = sizeof from;
        const ssize_t got = ::recvfrom(notify_, buffer_.data(), buffer_.size(), MSG_DONTWAIT | MSG_TRUNC,
                                       reinterpret_cast<sockaddr*>(&from), &fromLen);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK)
                return true;
            if (errno == ENOBUFS) {
                // Changes were lost: whatever they were, read everything anew.
                ForgetEverything();
                continue;
            }
            return false;
        }
        // Only the kernel's messages, from port 0, count.
        if (from.nl_pid != 0)
            continue;
        // With MSG_TRUNC the datagram's whole length comes back even when it did not fit. Its
        // content is lost, so the buffer grows to that length and a repeat of that size fits.
        if (static_cast<std::size_t>(got) > buffer_.size()) {
            ForgetEverything();
            buffer_.resize(static_cast<std::size_t>(got));
            continue;
        }
        int left = static_cast<int>(got);
        for (auto* h = reinterpret_cast<const nlmsghdr*>(buffer_.data()); NLMSG_OK(h, left);
             h = NLMSG_NEXT(h, left)) {
            if (h->nlmsg_type != RTM_NEWLINK && h->nlmsg_type != RTM_DELLINK)
                continue;
            linksStale_ = true;
            // Too short to carry an index, so no one can tell which interface changed: every
            // driver answer goes, and identities fall back to name and address.
            if (h->nlmsg_len < NLMSG_LENGTH(sizeof(ifinfomsg))) {
                drivers_.clear();
                endsUnknown_ = true;
                continue;
            }
            ifinfomsg info;
            std::memcpy(&info, NLMSG_DATA(h), sizeof info);
            // Its speed or even its driver may have changed with it.
            drivers_.erase(info.ifi_index);
            // A deleted index goes into ended_, so LifeOf gives a new luid should that index come
            // back.
            if (h->nlmsg_type == RTM_DELLINK)
                ended_.push_back(info.ifi_index);
        }
    }
}

// Three uses: without `fresh` for counters only (then `samples` must be given), without `samples`
// for links only, or with both for both; each given vector is cleared first, so every dump starts
// empty.
DumpResult LinkTable::Impl::DumpLinks(std::vector<netlink::Link>* fresh, std::vector<Sample>* samples)
{
    struct {
        nlmsghdr h;
        ifinfomsg info;
    } request;
    std::memset(&request, 0, sizeof request);
    request.h.nlmsg_len = NLMSG_LENGTH(sizeof request.info);
    request.h.nlmsg_type = RTM_GETLINK;
    request.h.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    request.info.ifi_family = AF_UNSPEC;
    if (fresh)
        fresh->clear();
    if (samples)
        samples->clear();

    return Dump(&request.h, [&](const nlmsghdr* h) {
        Sample sample{};
        if (!fresh) {
            // Only the counters are new; everything else is in the cache.
            if (netlink::ReadLinkMessage(h, nullptr, &sample))
                samples->push_back(sample);
            return;
        }
        netlink::Link link;
        if (!netlink::ReadLinkMessage(h, &link, samples ? &sample : nullptr))
            return;
        fresh->push_back(std::move(link));
        if (samples)
            samples->push_back(sample);
    });
}

DumpResult LinkTable::Impl::DumpStats(std::vector<Sample>& samples)
{
    struct {
        nlmsghdr h;
        if_stats_msg msg;
    } request;
    std::memset(&request, 0, sizeof request);
    request.h.nlmsg_len = NLMSG_LENGTH(sizeof request.msg);
    request.h.nlmsg_type = RTM_GETSTATS;
    request.h.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    request.msg.family = AF_UNSPEC;
    // Only the 64-bit link counters are asked for; messages that ReadStatsMessage does not accept
    // are skipped.
    request.msg.filter_mask = IFLA_STATS_FILTER_BIT(IFLA_STATS_LINK_64);
    samples.clear();

    return Dump(&request.h, [&](const nlmsghdr* h) {
        Sample sample;
        if (netlink::ReadStatsMessage(h, sample))
            samples.push_back(sample);
    });
}
