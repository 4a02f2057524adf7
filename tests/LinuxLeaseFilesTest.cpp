// The lease and resolver file readers of the Linux back end on sample and
// hostile files, NetworkManager's DHCP options, and the strict reading of
// dotted quads they all share.
#include "LinuxNamespaces.h"
#include "QtPrinters.h"
#include "platform/linux/NetworkManagerDhcp.h"
#include "platform/linux/files/CappedFile.h"
#include "platform/linux/files/DhclientLease.h"
#include "platform/linux/files/DhcpcdLease.h"
#include "platform/linux/files/Ipv4Text.h"
#include "platform/linux/files/NetworkdLease.h"
#include "platform/linux/files/ResolvConf.h"

#include <gtest/gtest.h>

#include <QDBusVariant>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

// Each test gets a fresh QTemporaryDir, removed with the fixture, so the files one test writes
// never meet another test's.
class LeaseFiles : public ::testing::Test {
protected:
    // Turns a bare file name into a path inside that directory; the file need not exist, which
    // lets tests name missing ones.
    std::string Path(const char* name) const { return dir.filePath(QString::fromLatin1(name)).toStdString(); }
    QTemporaryDir dir;
};

// 2024-01-17 10:14:48 UTC.
constexpr std::time_t Now = 1705486488;

const char* const DhclientSample = R"(default-duid "\000\001\000\001-\270\217\206RT\000\022\064V";
lease {
  interface "eth0";
  fixed-address 192.168.1.50;
  option subnet-mask 255.255.255.0;
  option dhcp-server-identifier 192.168.1.1;
  renew 3 2024/01/17 09:00:00;
  expire 4 2024/01/18 10:00:00;
}
lease {
  interface "wlan0";
  fixed-address 10.0.0.50;
  option dhcp-server-identifier 10.0.0.1;
  expire 4 2024/01/18 10:00:00;
}
lease {
  interface "eth0";
  fixed-address 192.168.1.51;
  option dhcp-server-identifier 192.168.1.254;
  option domain-name "example.lan";  # a comment { with braces }
  expire 5 2024/01/19 10:00:00;
}
lease {
  interface "eth0";
  fixed-address 192.168.1.51;
  option dhcp-server-identifier 172.16.9.9;
  expire 1 2024/01/15 10:00:00;
}
)";

// Gives the four bytes of a dotted quad; it is only called with literal addresses that parse.
Ipv4Bytes Ip(const char* text)
{
    return *ParseIpv4(text);
}

TEST_F(LeaseFiles, DhclientLeaseInForceIsTheLastUnexpiredOneForAnAddressHeld)
{
    const std::string file = Path("dhclient.eth0.leases");
    Write(file, DhclientSample);
    const std::vector<Ipv4Bytes> first{Ip("192.168.1.50")}, second{Ip("192.168.1.51")};
    // The later, already expired block for the same address is passed over.
    EXPECT_EQ(DhclientServerFromFiles({file}, "eth0", second, Now), "192.168.1.254");
    // Holding only .50 picks the first block, whose expiry is still ahead of Now.
    EXPECT_EQ(DhclientServerFromFiles({file}, "eth0", first, Now), "192.168.1.1");
    // With both addresses held, the third block is chosen over the first; it comes later in the
    // file and also expires later.
    EXPECT_EQ(DhclientServerFromFiles({file}, "eth0", {Ip("192.168.1.50"), Ip("192.168.1.51")}, Now),
              "192.168.1.254");
    // The wlan0 block has no subnet mask, which does not keep it from counting.
    EXPECT_EQ(DhclientServerFromFiles({file}, "wlan0", {Ip("10.0.0.50")}, Now), "10.0.0.1");
    // An interface that now has a fixed address holds none of the leases.
    EXPECT_EQ(DhclientServerFromFiles({file}, "eth0", {Ip("192.168.7.7")}, Now), std::nullopt);
    // An empty held list, an interface with no blocks, and a held address leased only on another
    // interface each give nothing.
    EXPECT_EQ(DhclientServerFromFiles({file}, "eth0", {}, Now), std::nullopt);
    EXPECT_EQ(DhclientServerFromFiles({file}, "eth1", second, Now), std::nullopt);
    EXPECT_EQ(DhclientServerFromFiles({file}, "wlan0", second, Now), std::nullopt);
    // A day on, the first lease (to 10:00:00) has run out and the last holds;
    // three days on, none does.
    EXPECT_EQ(DhclientServerFromLeases(DhclientSample, "eth0", first, Now + 86400), std::nullopt);
    EXPECT_EQ(DhclientServerFromLeases(DhclientSample, "eth0", second, Now + 86400), "192.168.1.254");
    // Three days on is past even the third block's expiry, which falls under two days after Now.
    EXPECT_EQ(DhclientServerFromLeases(DhclientSample, "eth0", second, Now + 3 * 86400), std::nullopt);
    // A file that does not exist is skipped rather than failing the look-up.
    EXPECT_EQ(DhclientServerFromFiles({Path("missing.leases")}, "eth0", second, Now), std::nullopt);
}

TEST_F(LeaseFiles, DhclientExpiryForms)
{
    const std::vector<Ipv4Bytes> held{Ip("10.1.1.1")};
    auto lease = [&](const std::string& body) {
        return DhclientServerFromLeases("lease { interface \"e\"; fixed-address 10.1.1.1; " + body + " }",
                                        "e", held, Now);
    };
    EXPECT_EQ(lease("option dhcp-server-identifier 1.1.1.1; expire never;"), "1.1.1.1");
    // An epoch one second after Now is still in force, and the text after # is read as a comment.
    EXPECT_EQ(lease("option dhcp-server-identifier 1.1.1.2; expire epoch 1705486489; # x\n"), "1.1.1.2");
    // At an epoch equal to Now the lease has run out: it holds only while Now is before the
    // expiry.
    EXPECT_EQ(lease("option dhcp-server-identifier 1.1.1.3; expire epoch 1705486488;"), std::nullopt);
    // An expiry that cannot be read counts as over, not as never.
    EXPECT_EQ(lease("option dhcp-server-identifier 1.1.1.4; expire soon;"), std::nullopt);
    // A block with no expire statement does not run out.
    EXPECT_EQ(lease("option dhcp-server-identifier 1.1.1.5;"), "1.1.1.5");
    // The second before and the second of the expiry written as a UTC date.
    EXPECT_EQ(lease("option dhcp-server-identifier 1.1.1.6; expire 3 2024/01/17 10:14:49;"), "1.1.1.6");
    EXPECT_EQ(lease("option dhcp-server-identifier 1.1.1.7; expire 3 2024/01/17 10:14:48;"), std::nullopt);
    // The last expire statement of a block is the one in force.
    EXPECT_EQ(lease("option dhcp-server-identifier 1.1.1.8; expire never; expire epoch 1;"), std::nullopt);
    // A lease in force that names no server: DHCP, but no server to show.
    EXPECT_EQ(lease("expire never;"), "");
    // A block with no fixed-address leases nothing that could be held, even when it names a
    // server.
    EXPECT_EQ(DhclientServerFromLeases("lease { interface \"e\"; option dhcp-server-identifier 1.1.1.9; }",
                                       "e", held, Now),
              std::nullopt);
}

TEST_F(LeaseFiles, NetworkdServerOfTheAddressHeld)
{
    // The lease file is named by the interface index, 4 here.
    Write(Path("4"), "# This is private data. Do not parse.\nADDRESS=192.168.1.50\nNETMASK=255.255.255.0\n"
                     "ROUTER=192.168.1.1\nSERVER_ADDRESS=192.168.1.1\nLIFETIME=86400\n");
    // The file's own writing time starts the lifetime, so this part runs on the real clock rather
    // than on Now.
    const std::time_t now = std::time(nullptr);
    EXPECT_EQ(NetworkdServerFromFile(Path("4"), {Ip("10.0.0.1"), Ip("192.168.1.50")}, now), "192.168.1.1");
    // The same index in another network namespace is another interface.
    EXPECT_EQ(NetworkdServerFromFile(Path("4"), {Ip("192.168.1.51")}, now), std::nullopt);
    EXPECT_EQ(NetworkdServerFromFile(Path("5"), {Ip("192.168.1.50")}, now), std::nullopt);
    // The lifetime counts from the time the file was written.
    EXPECT_EQ(NetworkdServerFromFile(Path("4"), {Ip("192.168.1.50")}, now + 86400 + 5), std::nullopt);
    const std::string lease = "ADDRESS=192.168.1.50\nSERVER_ADDRESS=192.168.1.1\n";
    // The two times are when the lease was written and when it is asked about: a LIFETIME of 120
    // from Now holds at Now + 119 and is over at Now + 120.
    EXPECT_EQ(NetworkdServerInForce(lease + "LIFETIME=120\n", {Ip("192.168.1.50")}, Now, Now + 119),
              "192.168.1.1");
    EXPECT_EQ(NetworkdServerInForce(lease + "LIFETIME=120\n", {Ip("192.168.1.50")}, Now, Now + 120),
              std::nullopt);
    // The largest 32-bit lifetime, counted from time 0, still reaches past Now.
    EXPECT_EQ(NetworkdServerInForce(lease + "LIFETIME=4294967295\n", {Ip("192.168.1.50")}, 0, Now),
              "192.168.1.1");
    // Without a LIFETIME line the lease does not run out.
    EXPECT_EQ(NetworkdServerInForce(lease, {Ip("192.168.1.50")}, 0, Now), "192.168.1.1");
    // The path is built from the index alone.
    EXPECT_EQ(NetworkdLeasePath(7), "/run/systemd/netif/leases/7");
}

// A DHCP acknowledgement as dhcpcd stores it, with these options, leasing
// 192.168.1.50.
std::string DhcpMessage(const std::string& options, const std::string& file = std::string(128, '\0'))
{
    // The fixed header is 236 bytes, with the boot-file field at offsets 108 to 235; the options
    // follow a four-byte magic cookie.
    std::string m(236, '\0');
    m[0] = 2; // reply
    m[1] = 1;
    m[2] = 6;
    // Offset 16 holds the address leased to the client, the one matched against the held list.
    m.replace(16, 4, std::string("\xc0\xa8\x01\x32", 4));
    m.replace(108, 128, file);
    m += std::string("\x63\x82\x53\x63", 4);
    m += options;
    return m;
}

TEST_F(LeaseFiles, DhcpcdServerIdentifierOption)
{
    const std::string options = std::string("\x35\x01\x05", 3) + std::string("\x00\x00", 2) + // type, pads
                                std::string("\x01\x04\xff\xff\xff\x00", 6) +                  // mask
                                std::string("\x33\x04\x00\x01\x51\x80", 6) +                  // a day
                                std::string("\x36\x04\xc0\xa8\x01\xfe", 6) + "\xff";          // server
    const std::vector<Ipv4Bytes> held{Ip("192.168.1.50")};
    Write(Path("dhcpcd-eth0.lease"), DhcpMessage(options));
    const std::time_t now = std::time(nullptr);
    // The first path does not exist and is passed over; the second, in the older naming, is read.
    EXPECT_EQ(DhcpcdServerFromFiles({Path("eth0.lease"), Path("dhcpcd-eth0.lease")}, held, now),
              "192.168.1.254");
    // The message leases .50, so holding only .51 finds no lease.
    EXPECT_EQ(DhcpcdServerFromFiles({Path("dhcpcd-eth0.lease")}, {Ip("192.168.1.51")}, now), std::nullopt);
    // A day after it was written the lease has run out.
    EXPECT_EQ(DhcpcdServerFromFiles({Path("dhcpcd-eth0.lease")}, held, now + 86400 + 5), std::nullopt);
    // The lease time is 86400 seconds, so written at Now the lease holds at Now + 86399 and is
    // over at Now + 86400.
    EXPECT_EQ(DhcpcdServerInForce(DhcpMessage(options), held, Now, Now + 86399), "192.168.1.254");
    EXPECT_EQ(DhcpcdServerInForce(DhcpMessage(options), held, Now, Now + 86400), std::nullopt);
    // An infinite lease, and a message with no lease time, never run out.
    const std::string endless = std::string("\x33\x04\xff\xff\xff\xff\x36\x04\x0a\x00\x00\x01\xff", 13);
    // Written at time 0, these would long be over were their lease times finite.
    EXPECT_EQ(DhcpcdServerInForce(DhcpMessage(endless), held, 0, Now), "10.0.0.1");
    EXPECT_EQ(DhcpcdServerInForce(DhcpMessage(std::string("\x36\x04\x0a\x00\x00\x02\xff", 7)), held, 0, Now),
              "10.0.0.2");

    // The identifier carried in the boot-file field, as option overload says.
    std::string file(128, '\0');
    file.replace(0, 7, std::string("\x36\x04\x0a\x01\x02\x03\xff", 7));
    // The overload option tells the reader to look in the boot-file field for options, where the
    // server identifier is then found.
    EXPECT_EQ(DhcpcdServerFromLease(DhcpMessage(std::string("\x34\x01\x01\xff", 4), file)), "10.1.2.3");
    // Without the overload option the field is a file name, not options.
    EXPECT_EQ(DhcpcdServerFromLease(DhcpMessage("\xff", file)), "");

    // The names dhcpcd 9 and dhcpcd 6 to 8 give, with a network's name or without.
    for (const char* name : {"eth0.lease", "eth0-Home-Net.lease", "dhcpcd-eth0.lease", "dhcpcd-eth0-x.lease"})
        EXPECT_TRUE(DhcpcdLeaseNameFits(name, "eth0")) << name;
    // Refused: another lease suffix, a further dotted part, a longer interface name, a dash with
    // nothing after it, a longer name ending in eth0, and no suffix at all.
    for (const char* name :
         {"eth0.lease6", "eth0.5.lease", "eth01.lease", "eth0-.lease", "xeth0.lease", "eth0"})
        EXPECT_FALSE(DhcpcdLeaseNameFits(name, "eth0")) << name;
}

TEST_F(LeaseFiles, ResolvConfServersInOrderBehindComments)
{
    // Only IPv4 servers count, in file order: the IPv6 lines and the commented-out line are
    // dropped, while leading blanks, a tab and a trailing comment are allowed.
    Write(Path("resolv.conf"), "# Generated by hand\n"
                               "; old style comment\n"
                               "search corp.example lab.example\n"
                               "nameserver fd00::1\n"
                               "  nameserver\t10.0.0.53   # the office\n"
                               "nameserver 2001:db8::53\n"
                               "#nameserver 10.0.0.99\n"
                               "nameserver 9.9.9.9\n"
                               "options edns0 trust-ad\n");
    const ResolverSettings settings = ReadResolvConf(Path("resolv.conf"));
    EXPECT_EQ(settings.nameservers, (std::vector<std::string>{"10.0.0.53", "9.9.9.9"}));
    // The domain is the first name on the search line.
    EXPECT_EQ(settings.domain, "corp.example");
    EXPECT_EQ(FirstNameserver("nameserver 127.0.0.53\n"), "127.0.0.53");
    // True only when every listed server is one of these stub addresses; one other server, or an
    // empty list, makes it false.
    EXPECT_TRUE(OnlyResolvedStubs({"127.0.0.53", "127.0.0.54"}));
    EXPECT_FALSE(OnlyResolvedStubs({"127.0.0.53", "10.0.0.1"}));
    EXPECT_FALSE(OnlyResolvedStubs({}));
    // A missing file gives an empty list, not an error.
    EXPECT_EQ(ReadResolvConf(Path("missing")).nameservers.size(), 0u);
}

// Every parser on the same bytes: whatever they give is "" or an address.
void ExpectNothingOrAnAddress(const std::string& bytes)
{
    const std::vector<Ipv4Bytes> held{Ip("192.168.1.50")};
    // Optional results are folded with value_or, so nullopt and "" both count as nothing; anything
    // else must parse as a dotted quad.
    for (const std::string& text :
         {DhclientServerFromLeases(bytes, "eth0", held, Now).value_or(""), NetworkdServerFromLease(bytes),
          NetworkdAddressFromLease(bytes), DhcpcdServerFromLease(bytes),
          DhcpcdServerInForce(bytes, held, Now, Now).value_or(""), FirstNameserver(bytes)}) {
        if (!text.empty()) {
            EXPECT_TRUE(ParseIpv4(text).has_value()) << text;
        }
    }
}

TEST_F(LeaseFiles, HostileInputsGiveNothing)
{
    // Cut short.
    const std::vector<Ipv4Bytes> held{Ip("10.0.0.5")};
    // A block with no closing brace is not used, though it names the interface, the address and a
    // server.
    EXPECT_EQ(DhclientServerFromLeases("lease {\n  interface \"eth0\";\n  fixed-address 10.0.0.5;\n  option "
                                       "dhcp-server-identifier 10.0.0.1;",
                                       "eth0", held, Now),
              std::nullopt);
    // A quoted string left open.
    EXPECT_EQ(DhclientServerFromLeases("lease { interface \"eth0", "eth0", held, Now), std::nullopt);
    EXPECT_EQ(NetworkdServerFromLease("SERVER_ADDRESS=192.168."), "");
    const std::string options = std::string("\x36\x04\xc0\xa8\x01\xfe", 6);
    // 236 header bytes, 4 cookie bytes and 3 of the option's 6 bytes: the option is cut off inside
    // its address.
    EXPECT_EQ(DhcpcdServerFromLease(DhcpMessage(options).substr(0, 243)), "");
    // The option claims 8 bytes of value where only 2 follow.
    EXPECT_EQ(DhcpcdServerFromLease(DhcpMessage(std::string("\x36\x08\xc0\xa8", 4))), "");
    // Shorter than the fixed header.
    EXPECT_EQ(DhcpcdServerFromLease(std::string(100, '\x63')), "");
    EXPECT_EQ(FirstNameserver("nameserver 10.0.0"), "");

    // Names that are not addresses.
    EXPECT_EQ(
        DhclientServerFromLeases(
            "lease { interface \"eth0\"; fixed-address 10.0.0.5; option dhcp-server-identifier gw.local; }",
            "eth0", held, Now),
        "");
    EXPECT_EQ(NetworkdServerFromLease("SERVER_ADDRESS=router\n"), "");
    // Refused among others: a part above 255, too few or too many parts, trailing text, a sign, an
    // empty part, hex, a prefix length, the all-zero address and a four-digit part.
    for (const char* bad : {"dns.example.com", "999.1.1.1", "1.2.3", "1.2.3.4.5", "1.2.3.4x", "-1.2.3.4",
                            "1..2.3", "0x7f.0.0.1", "1.2.3.4/24", "0.0.0.0", "1234.1.1.1"})
        EXPECT_EQ(FirstNameserver(std::string("nameserver ") + bad + "\n"), "") << bad;

    // No line end at all, a long line.
    EXPECT_EQ(FirstNameserver("nameserver 10.0.0.1" + std::string(100000, 'x')), "");
    // The address is followed by blanks and then text, so the value is not a bare address.
    EXPECT_EQ(NetworkdServerFromLease("SERVER_ADDRESS=10.0.0.1" + std::string(100000, ' ') + "x"), "");
    // A well-formed last line with no line end still counts, so the refusals just above come from
    // the trailing text.
    EXPECT_EQ(FirstNameserver("nameserver 10.0.0.1"), "10.0.0.1");

    // Binary junk.
    std::mt19937 random(20240117);
    // A fixed seed makes the 200 buffers, each of up to 4095 bytes, the same on every run.
    for (int round = 0; round < 200; ++round) {
        std::string junk(static_cast<std::size_t>(random() % 4096), '\0');
        for (char& c : junk)
            c = static_cast<char>(random());
        ExpectNothingOrAnAddress(junk);
    }
    // Floods of braces and quotes, and bare NUL bytes, aim at the block and string scanning of the
    // dhclient reader.
    ExpectNothingOrAnAddress(std::string(300, '{'));
    ExpectNothingOrAnAddress(std::string(300, '}') + "lease {");
    ExpectNothingOrAnAddress(std::string(300, '"'));
    ExpectNothingOrAnAddress(std::string("\0\0\0", 3));
}

TEST_F(LeaseFiles, HugeFileIsReadOnlyUpToTheCap)
{
    // 100 MB of nothing, then a line that would count were it read.
    const std::string path = Path("huge");
    // Each reader would take one of these lines as its result if it reached them.
    const std::string tail = "\nnameserver 10.9.8.7\nADDRESS=10.9.8.6\nSERVER_ADDRESS=10.9.8.7\n";
    {
        std::ofstream out(path, std::ios::binary);
        // Seeking past the end of the empty file and writing leaves a gap that reads as zero
        // bytes, so the file grows past 100 MiB.
        out.seekp(100 * 1024 * 1024);
        out << tail;
    }
    ASSERT_GT(std::filesystem::file_size(path), 100u * 1024 * 1024);
    const auto start = std::chrono::steady_clock::now();
    const auto bytes = ReadFileCapped(path);
    ASSERT_TRUE(bytes.has_value());
    // The read stops at the cap, well before the tail.
    EXPECT_EQ(bytes->size(), DefaultFileCap);
    // Every reader built on the capped read therefore finds nothing.
    EXPECT_EQ(ReadResolvConf(path).nameservers.size(), 0u);
    EXPECT_EQ(NetworkdServerFromFile(path, {Ip("10.9.8.6")}, Now), std::nullopt);
    EXPECT_EQ(DhclientServerFromFiles({path}, "eth0", {Ip("10.9.8.6")}, Now), std::nullopt);
    EXPECT_EQ(DhcpcdServerFromFiles({path}, {Ip("10.9.8.6")}, Now), std::nullopt);
    // The time limit shows that the rest of the file is neither read nor scanned.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST_F(LeaseFiles, WhatIsNoRegularFileIsNotRead)
{
    const std::string fifo = Path("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // A FIFO with no writer would block a reader; it is refused instead.
    EXPECT_FALSE(ReadFileCapped(fifo).has_value());
    EXPECT_EQ(NetworkdServerFromFile(fifo, {}, Now), std::nullopt);
    // A character device with no end, and a directory, are refused too.
    EXPECT_FALSE(ReadFileCapped("/dev/zero").has_value());
    EXPECT_FALSE(ReadFileCapped(dir.path().toStdString()).has_value());
}

TEST(NetworkManagerOptions, ServerIdentifierOfTheDhcp4Config)
{
    QVariantMap options;
    // Values may be plain strings or strings wrapped in QDBusVariant; each insert replaces the
    // earlier value for the key.
    options.insert(QStringLiteral("dhcp_server_identifier"), QStringLiteral("192.168.1.1"));
    options.insert(QStringLiteral("ip_address"), QStringLiteral("192.168.1.50"));
    EXPECT_EQ(DhcpServerFromOptions(options), "192.168.1.1");
    EXPECT_EQ(DhcpAddressFromOptions(options), "192.168.1.50");
    options.insert(QStringLiteral("dhcp_server_identifier"),
                   QVariant::fromValue(QDBusVariant(QStringLiteral("10.0.0.1"))));
    EXPECT_EQ(DhcpServerFromOptions(options), "10.0.0.1");
    options.insert(QStringLiteral("dhcp_server_identifier"), QStringLiteral("router.lan"));
    // A host name instead of an address gives "".
    EXPECT_EQ(DhcpServerFromOptions(options), "");
    EXPECT_EQ(DhcpServerFromOptions({}), "");
}

TEST(NetworkManagerOptions, AnswersPromptlyWhateverTheBus)
{
    const auto start = std::chrono::steady_clock::now();
    // Runs against whatever system bus there is, or none; only a prompt answer is required.
    const NetworkManagerDhcp answer = AskNetworkManager(QStringLiteral("eth0"));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    // A server is reported only for a managed interface, and only as a dotted quad.
    if (!answer.server.empty()) {
        EXPECT_TRUE(answer.managed);
        EXPECT_TRUE(ParseIpv4(answer.server).has_value());
    }
    // An empty interface name is never managed.
    EXPECT_FALSE(AskNetworkManager(QString()).managed);
}

TEST(Ipv4Texts, StrictDottedQuads)
{
    // Leading zeros within a part are dropped when the address is written back.
    EXPECT_EQ(CanonicalIpv4("192.168.001.010"), "192.168.1.10");
    EXPECT_EQ(CanonicalIpv4("255.255.255.255"), "255.255.255.255");
    // The all-zero address reads as no address.
    EXPECT_EQ(CanonicalIpv4("0.0.0.0"), "");
    EXPECT_FALSE(ParseIpv4("256.1.1.1"));
    EXPECT_FALSE(ParseIpv4(" 1.1.1.1"));
    EXPECT_FALSE(ParseIpv4("1.1.1.1 "));
    EXPECT_FALSE(ParseIpv4(""));
    // Four digits in a part are refused even when their value fits.
    EXPECT_FALSE(ParseIpv4("0001.1.1.1"));
}

} // namespace
