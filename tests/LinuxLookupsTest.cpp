// The look-ups answered by the Linux back end on this machine, checked
// against what the machine shows elsewhere (the C library, sysfs, /proc,
// resolv.conf).
#include "LinuxMachine.h"
#include "QtPrinters.h"
#include "lookups/DNS.h"
#include "lookups/MacAddress.h"
#include "lookups/ipandhost.h"
#include "platform/linux/files/Ipv4Text.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace {

// Drops only trailing whitespace, so a sysfs value read as "1\n" compares equal to "1"; leading
// blanks stay.
std::string Trimmed(std::string s)
{
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())))
        s.pop_back();
    return s;
}

// True only when the text parses as IPv4 and printing the parsed address gives back the very same
// text, so a form that parses but prints differently is refused.
bool IsDottedQuad(const QString& text)
{
    return ParseIpv4(text.toStdString()).has_value()
           && QString::fromStdString(Ipv4Text(*ParseIpv4(text.toStdString()))) == text;
}

// ------------------------------------------------------ the look-ups here

TEST(LinuxLookups, HostNameIsTheMachines)
{
    // The back end's name must equal what gethostname gives here, read in the local 8-bit
    // encoding.
    EXPECT_EQ(ipandhost::GetLocalHostName(), QString::fromLocal8Bit(GlibcHostName().c_str()));
}

TEST(LinuxLookups, IpAddressIsOneOfThisMachines)
{
    const QString ip = ipandhost::GetLocalIPAddress();
    ASSERT_TRUE(IsDottedQuad(ip)) << ip.toStdString();
    const auto mine = MachineAddresses();
    std::set<std::string> all;
    // Any interface counts, loopback included, since only membership in the machine's addresses is
    // checked.
    for (const auto& [name, address] : mine)
        all.insert(address);
    EXPECT_TRUE(all.count(ip.toStdString())) << ip.toStdString();

    // Where the name service maps the host name to loopback addresses only,
    // the machine's own address on the default route's interface comes first.
    addrinfo hints{};
    hints.ai_family = AF_INET;
    addrinfo* found = nullptr;
    // Starts true, so a failed getaddrinfo leaves the check below in force as if the name mapped
    // to loopback only.
    bool loopbackOnly = true;
    if (::getaddrinfo(GlibcHostName().c_str(), nullptr, &hints, &found) == 0) {
        for (const addrinfo* a = found; a; a = a->ai_next)
            if ((ntohl(reinterpret_cast<const sockaddr_in*>(a->ai_addr)->sin_addr.s_addr) >> 24) != 127)
                loopbackOnly = false;
        ::freeaddrinfo(found);
    }
    const auto route = DefaultRouteFromProc();
    if (loopbackOnly && route) {
        std::set<std::string> onRoute;
        for (auto [it, end] = mine.equal_range(route->ifname); it != end; ++it)
            onRoute.insert(it->second);
        // An interface on the default route without an IPv4 address leaves nothing to compare, so
        // the check is skipped.
        if (!onRoute.empty()) {
            EXPECT_TRUE(onRoute.count(ip.toStdString())) << ip.toStdString() << " not on " << route->ifname;
        }
    }
}

TEST(LinuxLookups, MacIsTheDefaultRoutesElseTheFirstHardwareEthernetInterfaces)
{
    // Ethernet interfaces with a unicast address that is not all zeros: the
    // default route's, else one backed by a bus device before any other,
    // then by index.
    struct Candidate {
        bool route;
        bool device;
        int index;
        std::string address;
    };
    std::vector<Candidate> candidates;
    const auto route = DefaultRouteFromProc();
    for (const auto& entry : std::filesystem::directory_iterator("/sys/class/net")) {
        const std::string dir = entry.path().string();
        // Type 1 is Ethernet hardware in sysfs; loopback and other kinds are passed over.
        if (Trimmed(ReadAll(dir + "/type")) != "1")
            continue;
        const std::string address = Trimmed(ReadAll(dir + "/address"));
        unsigned b[6];
        // The length check rejects texts that sscanf still reads as six groups, such as
        // single-digit ones; only the 17-character aa:bb:cc:dd:ee:ff form passes.
        if (std::sscanf(address.c_str(), "%x:%x:%x:%x:%x:%x", &b[0], &b[1], &b[2], &b[3], &b[4], &b[5]) != 6
            || address.size() != 17)
            continue;
        // An all-zero address, or one with the low bit of its first octet set (a multicast
        // address), is no candidate.
        if ((b[0] | b[1] | b[2] | b[3] | b[4] | b[5]) == 0 || (b[0] & 1))
            continue;
        candidates.push_back({route && route->ifname == entry.path().filename().string(),
                              std::filesystem::exists(dir + "/device"), std::stoi(ReadAll(dir + "/ifindex")),
                              address});
    }
    // Puts the default route's interface first, then those with a device link, then lower ifindex;
    // two device-backed interfaces with indexes 3 and 2 put 2 first.
    std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        if (a.route != b.route)
            return a.route;
        return a.device != b.device ? a.device : a.index < b.index;
    });
    QString expected = QStringLiteral("00-00-00-00-00-00");
    // aa:bb:cc:dd:ee:0f becomes AA-BB-CC-DD-EE-0F.
    if (!candidates.empty())
        expected = QString::fromStdString(candidates.front().address)
                       .toUpper()
                       .replace(QLatin1Char(':'), QLatin1Char('-'));
    EXPECT_EQ(GetMacAddress(QStringLiteral("-")), expected);
}

TEST(LinuxLookups, DnsServerIsTheResolversFirst)
{
    const std::vector<std::string> servers = ResolverServers();
    // No nameserver in resolv.conf means an empty text; otherwise only the first server is
    // expected.
    EXPECT_EQ(DNS.GetDnsServers(), servers.empty() ? QString() : QString::fromStdString(servers.front()));
}

} // namespace
