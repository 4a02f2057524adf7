#include "LinkTable.h"

#include "LinkRow.h"
#include "Netlink.h"

#include <linux/if_link.h>
#include <linux/rtnetlink.h>

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <utility>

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

LinkTable::LinkTable() : d(std::make_unique<Impl>())
{
}

LinkTable::~LinkTable() = default;

bool LinkTable::Read(std::vector<MIB_IFROW>& rows, std::vector<MIB_IF_ROW2>& wide)
{
    switch (d->Read(rows, wide)) {
    case ReadResult::Complete:
        d->answered = true;
        return true;
    case ReadResult::Disturbed:
        // The kernel answers; it only cannot hold still long enough.
        return true;
    case ReadResult::Failed:
        // Whatever went wrong, the next read starts on new sockets.
        d->Close();
        return d->answered;
    case ReadResult::Refused:
        break;
    }
    d->Close();
    return false;
}

void LinkTable::Impl::Close()
{
    if (request_ >= 0)
        ::close(request_);
    if (notify_ >= 0)
        ::close(notify_);
    request_ = -1;
    notify_ = -1;
}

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
    return netlink::Dump(request_, portId_, ++seq_, request, buffer_, onMessage);
}

bool LinkTable::Impl::Open()
{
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
        if (from.nl_pid != 0)
            continue;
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
            if (h->nlmsg_len < NLMSG_LENGTH(sizeof(ifinfomsg))) {
                drivers_.clear();
                endsUnknown_ = true;
                continue;
            }
            ifinfomsg info;
            std::memcpy(&info, NLMSG_DATA(h), sizeof info);
            // Its speed or even its driver may have changed with it.
            drivers_.erase(info.ifi_index);
            if (h->nlmsg_type == RTM_DELLINK)
                ended_.push_back(info.ifi_index);
        }
    }
}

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
    request.msg.filter_mask = IFLA_STATS_FILTER_BIT(IFLA_STATS_LINK_64);
    samples.clear();

    return Dump(&request.h, [&](const nlmsghdr* h) {
        Sample sample;
        if (netlink::ReadStatsMessage(h, sample))
            samples.push_back(sample);
    });
}

void LinkTable::Impl::Describe(Known& known)
{
    const netlink::Link& link = known.link;
    auto it = drivers_.find(link.index);
    if (it == drivers_.end())
        it = drivers_.emplace(link.index, AskDriver(request_, link.name)).first;
    DescribeRow(link, it->second, known.row);
}

NET_LUID LinkTable::Impl::LifeOf(const netlink::Link& link)
{
    const Known* before = Find(link.index);
    const bool same =
        before && !std::binary_search(ended_.begin(), ended_.end(), link.index)
        && (!endsUnknown_ || (before->link.name == link.name && before->link.address == link.address));
    return same ? before->luid : ++lastLuid_;
}

void LinkTable::Impl::Commit(std::vector<netlink::Link>& fresh)
{
    std::sort(ended_.begin(), ended_.end());
    committed_.clear();
    committed_.reserve(fresh.size());
    hint_ = 0;
    for (netlink::Link& link : fresh) {
        Known known;
        known.luid = LifeOf(link);
        known.link = std::move(link);
        Describe(known);
        committed_.push_back(std::move(known));
    }
    links_.swap(committed_);
    committed_.clear();
    fresh.clear();
    ended_.clear();
    endsUnknown_ = false;

    byIndex_.clear();
    byIndex_.reserve(links_.size());
    for (std::size_t i = 0; i < links_.size(); ++i)
        byIndex_.emplace_back(links_[i].link.index, static_cast<std::uint32_t>(i));
    std::sort(byIndex_.begin(), byIndex_.end());
    hint_ = 0;

    // Interfaces gone without a word (lost notifications) take their driver
    // answers with them.
    for (auto it = drivers_.begin(); it != drivers_.end();) {
        if (std::binary_search(byIndex_.begin(), byIndex_.end(), std::make_pair(it->first, std::uint32_t{0}),
                               [](const auto& a, const auto& b) { return a.first < b.first; }))
            ++it;
        else
            it = drivers_.erase(it);
    }
}

LinkTable::Impl::Known* LinkTable::Impl::Find(int index)
{
    // Both dumps walk the interfaces in the same order, so the next link is
    // nearly always the one after the last.
    if (hint_ < links_.size() && links_[hint_].link.index == index)
        return &links_[hint_++];
    auto it = std::lower_bound(byIndex_.begin(), byIndex_.end(), index,
                               [](const std::pair<int, std::uint32_t>& e, int i) { return e.first < i; });
    if (it == byIndex_.end() || it->first != index)
        return nullptr;
    hint_ = it->second + 1;
    return &links_[it->second];
}

bool LinkTable::Impl::MakeRows(std::vector<MIB_IFROW>& rows, std::vector<MIB_IF_ROW2>& wide)
{
    built_.clear();
    builtWide_.clear();
    hint_ = 0;
    if (++generation_ == 0) {
        for (Known& known : links_)
            known.seen = 0;
        generation_ = 1;
    }
    bool allWide = true;
    for (const Sample& sample : samples_) {
        Known* known = Find(sample.index);
        if (!known)
            return false;
        if (known->seen == generation_)
            continue;
        known->seen = generation_;
        built_.push_back(known->row);
        PutCounters(built_.back(), sample.counters);
        builtWide_.push_back({known->luid, static_cast<NET_IFINDEX>(sample.index), sample.counters.rxBytes,
                              sample.counters.txBytes});
        allWide = allWide && sample.wide;
    }
    rows.swap(built_);
    if (!allWide)
        builtWide_.clear();
    wide.swap(builtWide_);
    return true;
}

DumpResult LinkTable::Impl::Settle(DumpResult result)
{
    // Whatever is left of the abandoned dump stays on the old socket.
    if (result == DumpResult::Truncated && !OpenRequestSocket())
        return DumpResult::Failed;
    return result;
}

DumpResult LinkTable::Impl::Attempt(std::vector<MIB_IFROW>& rows, std::vector<MIB_IF_ROW2>& wide)
{
    DumpResult result;
    if (statsDump_) {
        if (linksStale_) {
            result = DumpLinks(&fresh_, nullptr);
            if (result != DumpResult::Done && result != DumpResult::Interrupted)
                return Settle(result);
            // Even a disturbed dump is closer to the truth than what we had;
            // it is looked at again until one comes out whole.
            Commit(fresh_);
            linksStale_ = result == DumpResult::Interrupted;
            if (linksStale_)
                return result;
        }
        result = DumpStats(samples_);
        if (result == DumpResult::Unsupported) {
            // Asked again, with the counters from the link dump from now on.
            statsDump_ = false;
            return DumpResult::Interrupted;
        }
    } else {
        const bool rebuild = linksStale_;
        result = DumpLinks(rebuild ? &fresh_ : nullptr, &samples_);
        if (rebuild && (result == DumpResult::Done || result == DumpResult::Interrupted)) {
            Commit(fresh_);
            linksStale_ = result == DumpResult::Interrupted;
        }
    }
    if (result == DumpResult::Done && !MakeRows(rows, wide)) {
        // The kernel named an interface that came after our last look.
        linksStale_ = true;
        return DumpResult::Interrupted;
    }
    return Settle(result);
}

ReadResult LinkTable::Impl::Read(std::vector<MIB_IFROW>& rows, std::vector<MIB_IF_ROW2>& wide)
{
    if (!Open() || !DrainNotifications())
        return ReadResult::Failed;
    // A read that stays disturbed gives nothing, and the caller keeps what it had.
    return netlink::Retry([&] { return Attempt(rows, wide); });
}
