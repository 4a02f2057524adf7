#include "NetConfig.h"

#include "LoopPass.h"

#include "Netlink.h"

#include "platform/linux/files/CappedFile.h"

#include <net/if.h>

#include <linux/if_addr.h>
#include <linux/if_link.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <mutex>
#include <set>
#include <utility>

namespace netconfig {
namespace {

// The lifetime of an address that never expires (the kernel's
// INFINITY_LIFE_TIME, which the exported headers leave out).
constexpr std::uint32_t InfiniteLifetime = 0xFFFFFFFFu;

// One dump request on a socket of its own, each answer message handed to `f`.
// The kernel flags a dump that a change disturbed between two of its parts,
// but not one disturbed while it writes the last part: a change told to the
// `groups` while the dump ran disturbed it as well.
template <typename F>
netlink::DumpResult DumpOnce(std::uint16_t type, unsigned char family, std::uint32_t groups,
                             std::vector<char>& buffer, F&& f)
{
    const int watch = netlink::OpenWatchSocket(groups);
    if (watch < 0)
        return netlink::DumpResult::Failed;
    // A kernel that never answers must not hang the window that asked.
    std::uint32_t portId = 0;
    const int fd = netlink::OpenDumpSocket(1, portId);
    if (fd < 0) {
        ::close(watch);
        return netlink::DumpResult::Failed;
    }
    struct {
        nlmsghdr header;
        rtgenmsg body;
        char pad[16];
    } request{};
    request.header.nlmsg_len = NLMSG_LENGTH(sizeof(rtgenmsg));
    request.header.nlmsg_type = type;
    request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    request.body.rtgen_family = family;
    netlink::DumpResult result = netlink::Dump(fd, portId, 1, &request.header, buffer, f);
    ::close(fd);
    if (result == netlink::DumpResult::Done && netlink::Heard(watch))
        result = netlink::DumpResult::Interrupted;
    ::close(watch);
    return result;
}

// Asks for one table until it comes whole, each time after `restart` has
// forgotten what the abandoned dump gave, so that nothing is listed twice.
template <typename R, typename F>
netlink::ReadResult Dump(std::uint16_t type, unsigned char family, std::uint32_t groups, R&& restart, F&& f)
{
    std::vector<char> buffer(netlink::InitialBufferSize);
    return netlink::Retry([&] {
        restart();
        return DumpOnce(type, family, groups, buffer, f);
    });
}

// The network namespace this thread reads in.
std::optional<std::pair<dev_t, ino_t>> ThisNamespace()
{
    struct stat st {};
    if (::stat("/proc/thread-self/ns/net", &st) != 0)
        return std::nullopt;
    return std::make_pair(st.st_dev, st.st_ino);
}

// The last answer of one kind that came whole, and the namespace it came from.
template <typename T>
class LastWhole {
public:
    // `fresh` when it came whole; when every attempt was disturbed, the last
    // whole answer of this namespace, if any; else nullopt.
    std::optional<T> Take(netlink::ReadResult result, T fresh)
    {
        if (result != netlink::ReadResult::Complete && result != netlink::ReadResult::Disturbed)
            return std::nullopt;
        const auto here = ThisNamespace();
        const std::lock_guard<std::mutex> lock(mutex_);
        if (result == netlink::ReadResult::Complete) {
            kept_ = fresh;
            from_ = here;
            return fresh;
        }
        if (kept_ && here && from_ == here)
            return kept_;
        return std::nullopt;
    }

private:
    std::mutex mutex_;
    std::optional<T> kept_;
    std::optional<std::pair<dev_t, ino_t>> from_;
};

bool AttributeIpv4(const rtattr* a, Ipv4Bytes& address)
{
    if (RTA_PAYLOAD(a) != 4)
        return false;
    std::memcpy(address.data(), RTA_DATA(a), 4);
    return true;
}

std::optional<DefaultRoute> DefaultRouteFromProc()
{
    const auto text = ReadFileCapped("/proc/net/route", 256 * 1024);
    if (!text)
        return std::nullopt;
    std::optional<DefaultRoute> best;
    unsigned long bestMetric = std::numeric_limits<unsigned long>::max();
    std::size_t start = 0;
    bool header = true;
    while (start < text->size()) {
        std::size_t end = text->find('\n', start);
        if (end == std::string::npos)
            end = text->size();
        const std::string line = text->substr(start, end - start);
        start = end + 1;
        if (header) {
            header = false;
            continue;
        }
        char name[64] = {};
        unsigned long destination = 0, gateway = 0, flags = 0, refcnt = 0, use = 0, metric = 0, mask = 0;
        if (std::sscanf(line.c_str(), "%63s %lx %lx %lx %lu %lu %lu %lx", name, &destination, &gateway,
                        &flags, &refcnt, &use, &metric, &mask)
            != 8)
            continue;
        constexpr unsigned long RouteUp = 0x1, RouteGateway = 0x2;
        if (destination != 0 || mask != 0 || !(flags & RouteUp) || metric >= bestMetric)
            continue;
        const unsigned index = ::if_nametoindex(name);
        if (index == 0)
            continue;
        DefaultRoute route;
        route.index = static_cast<int>(index);
        if (flags & RouteGateway) {
            // The file writes the address as the host-order number of its
            // network-order bytes.
            const auto g = static_cast<std::uint32_t>(gateway);
            Ipv4Bytes bytes;
            std::memcpy(bytes.data(), &g, 4);
            route.gateway = bytes;
        }
        best = route;
        bestMetric = metric;
    }
    return best;
}

std::vector<Link> ReadLinksNow()
{
    std::vector<Link> links;
    const auto restart = [&] { links.clear(); };
    const netlink::ReadResult result =
        Dump(RTM_GETLINK, AF_UNSPEC, RTMGRP_LINK, restart, [&](const nlmsghdr* h) {
            Link link;
            if (!netlink::ReadLinkMessage(h, &link, nullptr))
                return;
            // A link reported twice while it changed keeps its last report.
            const auto same = std::find_if(links.begin(), links.end(),
                                           [&](const Link& l) { return l.index == link.index; });
            if (same != links.end())
                *same = std::move(link);
            else
                links.push_back(std::move(link));
        });
    std::sort(links.begin(), links.end(), [](const Link& a, const Link& b) { return a.index < b.index; });
    static LastWhole<std::vector<Link>> last;
    return last.Take(result, std::move(links)).value_or(std::vector<Link>{});
}

std::vector<Address> ReadAddressesNow()
{
    std::vector<Address> addresses;
    std::set<std::pair<int, Ipv4Bytes>> listed;
    const auto restart = [&] {
        addresses.clear();
        listed.clear();
    };
    const netlink::ReadResult result =
        Dump(RTM_GETADDR, AF_INET, RTMGRP_IPV4_IFADDR, restart, [&](const nlmsghdr* h) {
            if (h->nlmsg_type != RTM_NEWADDR || h->nlmsg_len < NLMSG_LENGTH(sizeof(ifaddrmsg)))
                return;
            const auto* info = static_cast<const ifaddrmsg*>(NLMSG_DATA(h));
            if (info->ifa_family != AF_INET)
                return;
            Address address;
            address.index = static_cast<int>(info->ifa_index);
            address.prefixLength = info->ifa_prefixlen;
            bool haveLocal = false, haveAddress = false;
            Ipv4Bytes local{}, peer{};
            netlink::ForEachAttribute(h, sizeof(ifaddrmsg), [&](const rtattr* a) {
                switch (a->rta_type) {
                case IFA_LOCAL:
                    haveLocal = AttributeIpv4(a, local);
                    break;
                case IFA_ADDRESS:
                    haveAddress = AttributeIpv4(a, peer);
                    break;
                case IFA_CACHEINFO: {
                    ifa_cacheinfo cache{};
                    if (netlink::AttributeValue(a, cache) && cache.ifa_valid != InfiniteLifetime)
                        address.validLifetime = cache.ifa_valid;
                    break;
                }
                default:
                    break;
                }
            });
            // On a point-to-point link IFA_ADDRESS is the far end; IFA_LOCAL is ours.
            if (!haveLocal && !haveAddress)
                return;
            address.address = haveLocal ? local : peer;
            if (listed.emplace(address.index, address.address).second)
                addresses.push_back(address);
        });
    static LastWhole<std::vector<Address>> last;
    return last.Take(result, std::move(addresses)).value_or(std::vector<Address>{});
}

std::optional<DefaultRoute> ReadDefaultRouteNow()
{
    std::optional<DefaultRoute> best;
    std::uint32_t bestMetric = std::numeric_limits<std::uint32_t>::max();
    bool bestSet = false;
    const auto restart = [&] {
        best.reset();
        bestSet = false;
    };
    const netlink::ReadResult result =
        Dump(RTM_GETROUTE, AF_INET, RTMGRP_IPV4_ROUTE, restart, [&](const nlmsghdr* h) {
            if (h->nlmsg_type != RTM_NEWROUTE || h->nlmsg_len < NLMSG_LENGTH(sizeof(rtmsg)))
                return;
            const auto* info = static_cast<const rtmsg*>(NLMSG_DATA(h));
            if (info->rtm_family != AF_INET || info->rtm_dst_len != 0 || info->rtm_type != RTN_UNICAST)
                return;
            std::uint32_t table = info->rtm_table;
            std::uint32_t metric = 0;
            DefaultRoute route;
            netlink::ForEachAttribute(h, sizeof(rtmsg), [&](const rtattr* a) {
                switch (a->rta_type) {
                case RTA_TABLE:
                    netlink::AttributeValue(a, table);
                    break;
                case RTA_OIF: {
                    std::uint32_t oif = 0;
                    if (netlink::AttributeValue(a, oif))
                        route.index = static_cast<int>(oif);
                    break;
                }
                case RTA_GATEWAY: {
                    Ipv4Bytes gateway;
                    if (AttributeIpv4(a, gateway))
                        route.gateway = gateway;
                    break;
                }
                case RTA_PRIORITY:
                    netlink::AttributeValue(a, metric);
                    break;
                default:
                    break;
                }
            });
            if (table != RT_TABLE_MAIN || route.index <= 0)
                return;
            if (!bestSet || metric < bestMetric) {
                best = route;
                bestMetric = metric;
                bestSet = true;
            }
        });
    static LastWhole<std::optional<DefaultRoute>> last;
    if (auto route = last.Take(result, best))
        return *route;
    return DefaultRouteFromProc();
}

// Look-ups that run together (the address, the mask, the DHCP and DNS
// servers, the adapters) each want the same three tables; in one pass of the
// event loop they share one dump of each.
template <typename T>
T SharedThisPass(T (*read)())
{
    const std::uint64_t now = looppass::Current();
    if (now == 0)
        return read();
    static std::uint64_t pass = 0;
    static T kept{};
    if (now != pass) {
        kept = read();
        pass = now;
    }
    return kept;
}

} // namespace

std::vector<Link> ReadLinks()
{
    return SharedThisPass(ReadLinksNow);
}

std::vector<Address> ReadAddresses()
{
    return SharedThisPass(ReadAddressesNow);
}

std::optional<DefaultRoute> ReadDefaultRoute()
{
    return SharedThisPass(ReadDefaultRouteNow);
}

Ipv4Bytes PrefixMask(int prefixLength)
{
    prefixLength = std::clamp(prefixLength, 0, 32);
    const std::uint32_t mask = prefixLength == 0 ? 0 : ~std::uint32_t{0} << (32 - prefixLength);
    return {static_cast<std::uint8_t>(mask >> 24), static_cast<std::uint8_t>(mask >> 16),
            static_cast<std::uint8_t>(mask >> 8), static_cast<std::uint8_t>(mask)};
}

bool BackedByDevice(const Link& link)
{
    if (!link.kind.empty() || link.name.empty() || link.name.find('/') != std::string::npos
        || link.name == "." || link.name == "..")
        return false;
    struct stat st {};
    return ::stat(("/sys/class/net/" + link.name + "/device").c_str(), &st) == 0;
}

} // namespace netconfig
