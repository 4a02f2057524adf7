#include "LinkTableImpl.h"

#include <algorithm>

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
