// What this machine shows of itself outside the Linux back end, for the
// tests that check the back end's look-ups against it: the C library's host
// name and interface addresses, /proc/net/route's default route, and the
// resolver's servers in resolv.conf.
#pragma once

#include "LinuxNamespaces.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

// IPv4 addresses of this machine by interface name.
inline std::multimap<std::string, std::string> MachineAddresses()
{
    std::multimap<std::string, std::string> found;
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0)
        return found;
    for (const ifaddrs* a = list; a; a = a->ifa_next) {
        if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET)
            continue;
        char text[INET_ADDRSTRLEN] = {};
        ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(a->ifa_addr)->sin_addr, text, sizeof text);
        found.emplace(a->ifa_name, text);
    }
    ::freeifaddrs(list);
    return found;
}

// The interface and gateway of the default route with the lowest metric, as
// /proc/net/route shows it.
struct ProcRoute {
    std::string ifname;
    std::string gateway;
};
inline std::optional<ProcRoute> DefaultRouteFromProc()
{
    std::istringstream in(ReadAll("/proc/net/route"));
    std::string line;
    std::getline(in, line);
    std::optional<ProcRoute> best;
    unsigned long bestMetric = ~0ul;
    while (std::getline(in, line)) {
        std::istringstream f(line);
        std::string name, dest, gw, flags, refcnt, use, metric, mask;
        if (!(f >> name >> dest >> gw >> flags >> refcnt >> use >> metric >> mask))
            continue;
        if (std::stoul(dest, nullptr, 16) != 0 || std::stoul(mask, nullptr, 16) != 0)
            continue;
        const unsigned long m = std::stoul(metric);
        if (m >= bestMetric)
            continue;
        in_addr g{};
        g.s_addr = static_cast<in_addr_t>(std::stoul(gw, nullptr, 16));
        char text[INET_ADDRSTRLEN] = {};
        ::inet_ntop(AF_INET, &g, text, sizeof text);
        best = ProcRoute{name, (std::stoul(flags, nullptr, 16) & 2) ? text : ""};
        bestMetric = m;
    }
    return best;
}

// The first IPv4 servers of resolv.conf read plainly, behind
// systemd-resolved's stubs where those are all it names.
inline std::vector<std::string> ResolverServers()
{
    auto read = [](const std::string& path) {
        std::vector<std::string> servers;
        std::istringstream in(ReadAll(path));
        std::string line;
        while (std::getline(in, line)) {
            std::istringstream f(line);
            std::string key, value;
            in_addr a{};
            if (f >> key >> value && key == "nameserver" && ::inet_pton(AF_INET, value.c_str(), &a) == 1)
                servers.push_back(value);
        }
        return servers;
    };
    std::vector<std::string> servers = read("/etc/resolv.conf");
    const bool stubs =
        !servers.empty() && std::all_of(servers.begin(), servers.end(), [](const std::string& s) {
            return s == "127.0.0.53" || s == "127.0.0.54";
        });
    if (stubs) {
        std::vector<std::string> upstream = read("/run/systemd/resolve/resolv.conf");
        if (!upstream.empty())
            return upstream;
    }
    return servers;
}

inline std::string GlibcHostName()
{
    char name[256] = {};
    ::gethostname(name, sizeof name - 1);
    return name;
}

} // namespace
