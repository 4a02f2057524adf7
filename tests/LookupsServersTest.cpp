// The DHCP and DNS server look-ups driven through the scripted platform:
// which adapter or entry decides, what the details window shows, and what
// failing or hostile answers give.
#include "Lookups.h"

#include "lookups/DHCP.h"
#include "lookups/DNS.h"
#include "lookups/TrimAtNull.h"

#include <cstring>

namespace {

// ------------------------------------------------------------ DHCP server

ScriptedBackend::Adapter Adapter(const QString& name, UINT dhcp, const QStringList& servers)
{
    // Every test adapter has the same address and mask, so only the name, the DHCP flag and the
    // server list differ between cases.
    ScriptedBackend::Adapter a;
    a.name = name;
    a.dhcpEnabled = dhcp;
    a.dhcpServers = servers;
    a.ipAddress = QStringLiteral("192.168.1.20");
    a.ipMask = QStringLiteral("255.255.255.0");
    return a;
}

class DhcpServer : public Lookups {};

// The walk skips the adapter with DHCP off and stops at the first DHCP adapter whose server text
// is not empty, so eth1 is never used. The two GetAdaptersInfo calls are a size probe followed by
// the fill.
TEST_F(DhcpServer, FirstDhcpAdapterWithAServerDecides)
{
    platform.adapters = {Adapter("fixed", 0, {"10.1.1.1"}), Adapter("eth0", 1, {"192.168.1.1"}),
                         Adapter("eth1", 1, {"192.168.2.1"})};
    EXPECT_EQ(DHCP.GetDhcpServer(), QStringLiteral("192.168.1.1"));
    EXPECT_EQ(platform.log, QStringList({"GetAdaptersInfo", "GetAdaptersInfo"}));
}

// A server on an adapter with DHCP off never counts, so two fixed adapters give null text.
TEST_F(DhcpServer, FixedAdaptersAreSkippedEvenWithAServer)
{
    platform.adapters = {Adapter("fixed", 0, {"10.1.1.1"}), Adapter("static", 0, {"10.2.2.2"})};
    EXPECT_EQ(DHCP.GetDhcpServer(), QString());
}

// An empty server text does not end the look-up; the walk moves on to eth1.
TEST_F(DhcpServer, EmptyServerLetsALaterAdapterDecide)
{
    platform.adapters = {Adapter("eth0", 1, {""}), Adapter("eth1", 1, {"172.16.0.1"})};
    EXPECT_EQ(DHCP.GetDhcpServer(), QStringLiteral("172.16.0.1"));
}

TEST_F(DhcpServer, ServerListIsFollowedPastAnEmptyEntry)
{
    // Within one adapter the server entries are followed in order, so eth0's third entry wins over
    // eth1's first.
    platform.adapters = {Adapter("eth0", 1, {"", "", "10.9.9.9"}), Adapter("eth1", 1, {"172.16.0.1"})};
    EXPECT_EQ(DHCP.GetDhcpServer(), QStringLiteral("10.9.9.9"));
}

TEST_F(DhcpServer, FullLengthTextsAreKeptWhole)
{
    platform.adapters = {Adapter("eth0", 1, {"192.168.100.200"})};
    EXPECT_EQ(DHCP.GetDhcpServer(), QStringLiteral("192.168.100.200"));
    // Sixteen characters fill the field with no NUL at all.
    platform.adapters = {Adapter("eth0", 1, {"1234567890123456"})};
    EXPECT_EQ(DHCP.GetDhcpServer(), QStringLiteral("1234567890123456"));
}

// DHCP() writes the server into the details window's ds field. When the probe reports size zero
// only the probe runs, and the field is still overwritten, here turning "stale" into empty text,
// with no message box.
TEST_F(DhcpServer, ShowsTheServerInTheDetailsWindowWithoutAMessage)
{
    platform.adapters = {Adapter("eth0", 1, {"192.168.1.1"})};
    DHCP.DHCP();
    EXPECT_EQ(details::Instance().ds->text(), QStringLiteral("192.168.1.1"));

    details::Instance().ds->Caption(QStringLiteral("stale"));
    platform.adaptersProbeSize = 0;
    Forget();
    DHCP.DHCP();
    EXPECT_EQ(details::Instance().ds->text(), QString());
    EXPECT_EQ(platform.log, QStringList({"GetAdaptersInfo"}));
    EXPECT_TRUE(platform.boxes.empty());
}

// A failing fill and an empty adapter list both give null text and raise no box.
TEST_F(DhcpServer, FailingListGivesNoServer)
{
    platform.adapters = {Adapter("eth0", 1, {"192.168.1.1"})};
    platform.adaptersFillResult = ERROR_INVALID_PARAMETER;
    EXPECT_EQ(DHCP.GetDhcpServer(), QString());

    platform.adaptersFillResult.reset();
    platform.adapters.clear();
    EXPECT_EQ(DHCP.GetDhcpServer(), QString());
    EXPECT_TRUE(platform.boxes.empty());
}

// A probe size below one IP_ADAPTER_INFO record is refused before any record is read.
TEST_F(DhcpServer, ProbeReportingTooLittleGivesNoServer)
{
    platform.adapters = {Adapter("eth0", 1, {"192.168.1.1"})};
    platform.adaptersProbeSize = 100; // less than one record
    EXPECT_EQ(DHCP.GetDhcpServer(), QString());
}

// afterAdaptersFill rewrites a Next pointer, the first field of IP_ADAPTER_INFO and of
// IP_ADDR_STRING, after the fill. Each case must end in null text rather than loop forever or read
// outside the buffer.
TEST_F(DhcpServer, LinksLeavingTheBufferOrGoingRoundEndTheWalk)
{
    platform.adapters = {Adapter("eth0", 1, {""}), Adapter("eth1", 1, {""})};
    // The last record leads back to the first.
    platform.afterAdaptersFill = [](BYTE* buffer, ULONG) {
        IP_ADAPTER_INFO* first = reinterpret_cast<IP_ADAPTER_INFO*>(buffer);
        // The second record's Next now points at the first; both servers are empty, so only a
        // check for going round stops the walk.
        std::memcpy(buffer + sizeof(IP_ADAPTER_INFO), &first, sizeof first);
    };
    EXPECT_EQ(DHCP.GetDhcpServer(), QString());

    // The first record leads far past the buffer's end.
    platform.adapters = {Adapter("eth0", 1, {""}), Adapter("eth1", 1, {"10.0.0.1"})};
    platform.afterAdaptersFill = [](BYTE* buffer, ULONG size) {
        BYTE* away = buffer + size + 4096;
        std::memcpy(buffer, &away, sizeof away);
    };
    EXPECT_EQ(DHCP.GetDhcpServer(), QString());

    // A server entry that leads to itself.
    platform.adapters = {Adapter("eth0", 1, {"", ""})};
    platform.afterAdaptersFill = [](BYTE* buffer, ULONG) {
        BYTE* entry = buffer + sizeof(IP_ADAPTER_INFO);
        // The pointer-sized field just after the record is made to point to itself, so the server
        // walk would meet the same empty entry again and again.
        std::memcpy(entry, &entry, sizeof entry);
    };
    EXPECT_EQ(DHCP.GetDhcpServer(), QString());
}

// TrimAtNull keeps the text before the first NUL; a leading NUL or a null input gives null text.
TEST(NulTrimming, TextBeforeTheFirstNul)
{
    EXPECT_EQ(TrimAtNull(QStringLiteral("abc")), QStringLiteral("abc"));
    EXPECT_EQ(TrimAtNull(QString::fromLatin1("ab\0c", 4)), QStringLiteral("ab"));
    EXPECT_EQ(TrimAtNull(QString::fromLatin1("\0abc", 4)), QString());
    EXPECT_EQ(TrimAtNull(QString()), QString());
}

// ------------------------------------------------------------- DNS server

class DnsServer : public Lookups {};

// Only the first DNS entry is read, so an empty first entry gives null text even though the second
// holds an address. GetNetworkParams is called twice, a size probe then the fill.
TEST_F(DnsServer, OnlyTheFirstEntryCounts)
{
    platform.dnsServers = {"10.0.0.53", "10.0.0.54"};
    EXPECT_EQ(DNS.GetDnsServers(), QStringLiteral("10.0.0.53"));
    EXPECT_EQ(platform.log, QStringList({"GetNetworkParams", "GetNetworkParams"}));

    platform.dnsServers = {"", "10.0.0.54"};
    EXPECT_EQ(DNS.GetDnsServers(), QString());
}

TEST_F(DnsServer, FullLengthTextIsKeptWhole)
{
    platform.dnsServers = {"192.168.100.200"};
    EXPECT_EQ(DNS.GetDnsServers(), QStringLiteral("192.168.100.200"));
}

TEST_F(DnsServer, ShowsTheServerInTheDetailsWindow)
{
    platform.dnsServers = {"9.9.9.9"};
    // DNS() writes the first server into the details window's dnss field.
    DNS.DNS();
    EXPECT_EQ(details::Instance().dnss->text(), QStringLiteral("9.9.9.9"));
    EXPECT_TRUE(platform.boxes.empty());
}

// Three ways to fail, each giving null text with no box: a probe of zero stops after one call, a
// fill returning ERROR_BUFFER_OVERFLOW is given up, and a probe of ten bytes leaves a buffer too
// small for the record.
TEST_F(DnsServer, ProbeOfZeroOrFailingFillGivesNothing)
{
    platform.dnsServers = {"10.0.0.53"};
    platform.paramsProbeSize = 0;
    EXPECT_EQ(DNS.GetDnsServers(), QString());
    EXPECT_EQ(platform.log, QStringList({"GetNetworkParams"}));

    platform.paramsProbeSize.reset();
    platform.paramsFillResult = ERROR_BUFFER_OVERFLOW;
    EXPECT_EQ(DNS.GetDnsServers(), QString());

    platform.paramsFillResult.reset();
    platform.paramsProbeSize = 10; // less than the record: the fill refuses
    EXPECT_EQ(DNS.GetDnsServers(), QString());
    EXPECT_TRUE(platform.boxes.empty());
}

// An empty server list gives null text.
TEST_F(DnsServer, NoServersGiveNothing)
{
    platform.dnsServers.clear();
    EXPECT_EQ(DNS.GetDnsServers(), QString());
}

} // namespace
