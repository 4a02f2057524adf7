// The Windows-shaped platform calls as the Linux back end answers them on
// this machine: socket start-up, host names and addresses, the adapter
// status, the adapters and the network parameters, checked against what the
// machine shows elsewhere.
#include "LinuxMachine.h"
#include "QtPrinters.h"
#include "platform/Backend.h"
#include "platform/linux/files/Ipv4Text.h"

#include <gtest/gtest.h>

#include <net/if.h>

#include <cstddef>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

// 0x0101 asks for version 1.1, low byte major and high byte minor; the back end must answer with
// that version, a highest version of 2.2 and 32767 sockets.
TEST(LinuxPlatform, StartupOffersVersionOnePointOneAsAsked)
{
    WSADATA data{};
    ASSERT_EQ(WSAStartup(0x0101, &data), 0);
    EXPECT_EQ(data.wVersion, 0x0101);
    EXPECT_EQ(data.wHighVersion, 0x0202);
    EXPECT_EQ(data.iMaxSockets, 32767);
    EXPECT_EQ(WSACleanup(), 0);
}

TEST(LinuxPlatform, HostNameIntoTooSmallABufferFails)
{
    // A one-byte buffer holds only a terminating NUL, so no host name fits; a null buffer fails
    // the same way even with room claimed.
    char tiny[1] = {'x'};
    EXPECT_EQ(Winsock::gethostname(tiny, 1), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEFAULT);
    EXPECT_EQ(Winsock::gethostname(nullptr, 10), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEFAULT);
}

TEST(LinuxPlatform, UnknownHostIsNotFound)
{
    // The .invalid top-level domain never resolves, so the lookup must fail with host-not-found
    // and not with another error.
    EXPECT_EQ(Winsock::gethostbyname("no-such-host.invalid"), nullptr);
    EXPECT_EQ(WSAGetLastError(), WSAHOST_NOT_FOUND);
}

TEST(LinuxPlatform, OwnHostHasFourByteAddresses)
{
    const HOSTENT* host = Winsock::gethostbyname(GlibcHostName().c_str());
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->h_length, 4);
    ASSERT_NE(host->h_addr_list, nullptr);
    ASSERT_NE(host->h_addr_list[0], nullptr);
    ASSERT_NE(host->h_aliases, nullptr);
    EXPECT_EQ(host->h_aliases[0], nullptr);
}

TEST(LinuxPlatform, AdapterStatusKeepsToItsBuffer)
{
    NCB ncb{};
    ncb.ncb_command = NCBRESET;
    EXPECT_EQ(Netbios(&ncb), NRC_GOODRET);

    BYTE buffer[64];
    // 0xAA marks every byte the call has not touched.
    std::memset(buffer, 0xAA, sizeof buffer);
    ncb = NCB{};
    ncb.ncb_command = NCBASTAT;
    // The call name is blank-padded with an asterisk first, which asks about the local adapter.
    std::memset(ncb.ncb_callname, ' ', sizeof ncb.ncb_callname);
    ncb.ncb_callname[0] = '*';
    ncb.ncb_buffer = buffer;
    ncb.ncb_length = 8;
    const UCHAR result = Netbios(&ncb);
    // Eight bytes at most were written, whether an adapter answered or not.
    for (std::size_t i = 8; i < sizeof buffer; ++i)
        ASSERT_EQ(buffer[i], 0xAA) << i;
    // NRC_BRIDGE lets a machine without an adapter pass; otherwise eight bytes are too few for the
    // whole status, so the answer must be the incomplete-message code.
    if (result != NRC_BRIDGE) {
        EXPECT_EQ(result, NRC_INCOMP);
    }

    // Another adapter than 0 is not there; the buffer stays as it was.
    std::memset(buffer, 0xAA, sizeof buffer);
    // Adapter number 1, with room for all 64 bytes, must fail and write none of them.
    ncb.ncb_lana_num = 1;
    ncb.ncb_length = sizeof buffer;
    EXPECT_NE(Netbios(&ncb), NRC_GOODRET);
    for (BYTE b : buffer)
        ASSERT_EQ(b, 0xAA);
}

TEST(LinuxPlatform, AdaptersAreTheInterfacesWithIpv4Addresses)
{
    ULONG size = 0;
    const DWORD probe = GetAdaptersInfo(nullptr, &size);
    const auto mine = MachineAddresses();
    std::set<std::string> expectedNames;
    for (const auto& [name, address] : mine)
        if (address.rfind("127.", 0) != 0)
            expectedNames.insert(name);
    // With no adapters at all, the needed size must be 0 and the machine must have no such
    // interfaces.
    if (probe == ERROR_NO_DATA) {
        EXPECT_EQ(size, 0u);
        EXPECT_TRUE(expectedNames.empty());
        return;
    }
    ASSERT_EQ(probe, ERROR_BUFFER_OVERFLOW);
    ASSERT_GE(size, sizeof(IP_ADAPTER_INFO));
    std::vector<BYTE> buffer(size);
    ASSERT_EQ(GetAdaptersInfo(reinterpret_cast<IP_ADAPTER_INFO*>(buffer.data()), &size), NO_ERROR);

    const auto route = DefaultRouteFromProc();
    std::set<std::string> names;
    DWORD lastIndex = 0;
    int count = 0;
    // Walks the Next chain; the count cap stops a cycle, and each record must lie wholly inside
    // the buffer before memcpy copies it out, which also avoids reading through a misaligned
    // pointer.
    for (const BYTE* p = buffer.data(); p; ++count) {
        ASSERT_LT(count, 1000);
        ASSERT_GE(p, buffer.data());
        ASSERT_LE(p + sizeof(IP_ADAPTER_INFO), buffer.data() + buffer.size());
        IP_ADAPTER_INFO a;
        std::memcpy(&a, p, sizeof a);
        const std::string name(a.AdapterName);
        names.insert(name);
        // The default route's interface first, then the others by index.
        if (count == 0 && route && expectedNames.count(route->ifname)) {
            EXPECT_EQ(name, route->ifname);
        } else {
            EXPECT_GT(a.Index, lastIndex);
            lastIndex = a.Index;
        }
        EXPECT_EQ(a.Index, ::if_nametoindex(name.c_str()));
        // strnlen keeps the read within the 16-character string field even when it holds no NUL.
        const std::string ip(a.IpAddressList.IpAddress.String, strnlen(a.IpAddressList.IpAddress.String, 16));
        bool ours = false;
        for (auto [it, end] = mine.equal_range(name); it != end; ++it)
            ours = ours || it->second == ip;
        EXPECT_TRUE(ours) << name << " " << ip;
        EXPECT_TRUE(ParseIpv4(a.IpAddressList.IpMask.String).has_value());
        const std::string server(a.DhcpServer.IpAddress.String, strnlen(a.DhcpServer.IpAddress.String, 16));
        if (!server.empty()) {
            EXPECT_TRUE(ParseIpv4(server).has_value()) << server;
        }
        // The gateway is compared only on the route's interface and only when /proc/net/route
        // flagged a gateway, since DefaultRouteFromProc leaves it empty otherwise.
        if (route && route->ifname == name && !route->gateway.empty()) {
            EXPECT_EQ(std::string(a.GatewayList.IpAddress.String), route->gateway);
        }
        p = reinterpret_cast<const BYTE*>(a.Next);
    }
    EXPECT_EQ(names, expectedNames);
}

TEST(LinuxPlatform, NetworkParamsListTheResolversServersInOrder)
{
    ULONG size = 0;
    ASSERT_EQ(GetNetworkParams(nullptr, &size), ERROR_BUFFER_OVERFLOW);
    std::vector<BYTE> buffer(size);
    ASSERT_EQ(GetNetworkParams(reinterpret_cast<FIXED_INFO*>(buffer.data()), &size), NO_ERROR);
    FIXED_INFO info;
    std::memcpy(&info, buffer.data(), sizeof info);
    EXPECT_EQ(std::string(info.HostName), GlibcHostName());

    std::vector<std::string> listed;
    // An empty first entry means no servers, and the resolver list must then be empty too.
    if (info.DnsServerList.IpAddress.String[0]) {
        IP_ADDR_STRING entry = info.DnsServerList;
        // The cap of 100 stops a cycling chain; each Next is bounds-checked against the buffer
        // before it is copied.
        for (int n = 0; n < 100; ++n) {
            listed.emplace_back(entry.IpAddress.String, strnlen(entry.IpAddress.String, 16));
            if (!entry.Next)
                break;
            ASSERT_GE(reinterpret_cast<const BYTE*>(entry.Next), buffer.data());
            ASSERT_LE(reinterpret_cast<const BYTE*>(entry.Next) + sizeof entry,
                      buffer.data() + buffer.size());
            std::memcpy(&entry, entry.Next, sizeof entry);
        }
        // CurrentDnsServer must point at the first entry embedded in the returned FIXED_INFO,
        // inside the caller's buffer.
        EXPECT_EQ(reinterpret_cast<const BYTE*>(info.CurrentDnsServer),
                  buffer.data() + offsetof(FIXED_INFO, DnsServerList));
    }
    EXPECT_EQ(listed, ResolverServers());
}

} // namespace
