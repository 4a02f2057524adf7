// The look-ups of the Linux back end in namespaces of the test's own. A
// thread's network, mount and host-name namespaces are its own: a thread that
// unshares them sees a machine of the test's making (its interfaces,
// /etc/hosts, resolv.conf, host name and lease files), while the rest of the
// process stays where it is. Whatever is made there goes with the thread.
#include "LinuxNamespaces.h"
#include "QtPrinters.h"
#include "lookups/DHCP.h"
#include "lookups/ipandhost.h"
#include "platform/Backend.h"
#include "platform/linux/LinuxBackend.h"
#include "platform/linux/NetConfig.h"
#include "platform/linux/files/Ipv4Text.h"

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <fcntl.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

namespace {

std::vector<std::string> AddressesOf(const HOSTENT* host)
{
    std::vector<std::string> addresses;
    for (int i = 0; host && host->h_addr_list && host->h_addr_list[i] && i < 100; ++i) {
        Ipv4Bytes bytes;
        std::memcpy(bytes.data(), host->h_addr_list[i], 4);
        addresses.push_back(Ipv4Text(bytes));
    }
    return addresses;
}

// A DNS server that reads every query and never answers, on port 53 of a
// network namespace of its own, reached from the test's namespace over a
// veth pair: 10.99.9.1 on the test's side, 10.99.9.2 on the server's.
class SilentDnsServer {
public:
    // Call from the thread whose network namespace is to reach the server.
    SilentDnsServer()
    {
        std::atomic<pid_t> tid{0};
        thread_ = std::thread([&] {
            int fd = -1;
            if (::unshare(CLONE_NEWNET) == 0 && Sh("ip link set lo up")) {
                fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
                sockaddr_in any{};
                any.sin_family = AF_INET;
                any.sin_port = htons(53);
                timeval tick{0, 50 * 1000};
                if (fd >= 0
                    && (::bind(fd, reinterpret_cast<sockaddr*>(&any), sizeof any) != 0
                        || ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tick, sizeof tick) != 0)) {
                    ::close(fd);
                    fd = -1;
                }
            }
            tid = fd >= 0 ? static_cast<pid_t>(::syscall(SYS_gettid)) : -1;
            while (fd >= 0 && !stop_) {
                char query[512];
                const ssize_t n = ::recv(fd, query, sizeof query, 0);
                if (n > 12)
                    queries_ += 1;
            }
            if (fd >= 0)
                ::close(fd);
        });
        while (tid == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const std::string peer = std::to_string(tid.load());
        ready_ = tid > 0 && Sh("ip link add cv9a-dns0 type veth peer name cv9a-dns1 netns " + peer)
                 && Sh("nsenter -t " + peer + " -n ip addr add 10.99.9.2/24 dev cv9a-dns1")
                 && Sh("nsenter -t " + peer + " -n ip link set cv9a-dns1 up")
                 && Sh("ip addr add 10.99.9.1/24 dev cv9a-dns0") && Sh("ip link set cv9a-dns0 up")
                 && Sh("ip route add default via 10.99.9.2");
    }
    ~SilentDnsServer()
    {
        stop_ = true;
        thread_.join();
    }
    SilentDnsServer(const SilentDnsServer&) = delete;
    SilentDnsServer& operator=(const SilentDnsServer&) = delete;

    bool Ready() const { return ready_; }
    int Queries() const { return queries_; }

private:
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<int> queries_{0};
    bool ready_ = false;
};

TEST(LinuxOwnNamespaces, OwnNameIsAnsweredFromTheInterfacesWhateverDnsDoes)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "making namespaces needs root";
    QTemporaryDir files;
    const std::string hosts = files.filePath(QStringLiteral("hosts")).toStdString();
    const std::string resolv = files.filePath(QStringLiteral("resolv.conf")).toStdString();
    // The host name is in no hosts file; the one name server never answers,
    // and is given up after a second.
    Write(hosts, "127.0.0.1 localhost\n");
    Write(resolv, "nameserver 10.99.9.2\noptions timeout:1 attempts:1\n");
    const std::string self = "cv9a-host-" + std::to_string(::getpid());

    std::thread inside([&] {
        ASSERT_TRUE(Unshare(CLONE_NEWNET | CLONE_NEWNS | CLONE_NEWUTS));
        ASSERT_TRUE(FileOver(hosts, "/etc/hosts"));
        ASSERT_TRUE(FileOver(resolv, "/etc/resolv.conf"));
        ASSERT_EQ(::sethostname(self.c_str(), self.size()), 0);
        // An interface listed before the default route's, and the loopback.
        ASSERT_TRUE(Sh("ip link set lo up"));
        ASSERT_TRUE(Sh("ip link add cv9a-side type ifb") && Sh("ip addr add 10.98.0.1/24 dev cv9a-side")
                    && Sh("ip link set cv9a-side up"));
        // An interface that is down gives nothing.
        ASSERT_TRUE(Sh("ip link add cv9a-down type ifb") && Sh("ip addr add 10.97.0.1/24 dev cv9a-down"));
        SilentDnsServer dns;
        ASSERT_TRUE(dns.Ready());
        QuietLinuxBackend backend;

        // The look-ups of one address refresh: the host name, then the
        // address three times.
        auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(ipandhost::GetLocalHostName(), QString::fromStdString(self));
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(ipandhost::GetLocalIPAddress(), QStringLiteral("10.99.9.1"));
        const double refresh = SecondsSince(start);
        EXPECT_LT(refresh, 0.2);
        std::printf("[ figures  ] own name: host name and three address look-ups in %.2f ms\n",
                    refresh * 1000);

        std::string upper = self;
        for (char& c : upper)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        const HOSTENT* host = Winsock::gethostbyname(upper.c_str());
        ASSERT_NE(host, nullptr);
        EXPECT_EQ(std::string(host->h_name), self);
        EXPECT_EQ(AddressesOf(host), (std::vector<std::string>{"10.99.9.1", "10.98.0.1", "127.0.0.1"}));
        EXPECT_TRUE(backend.boxes.isEmpty()) << backend.boxes.join(QLatin1Char('|')).toStdString();

        // Another name goes to the name service, and so to the server, which
        // lets it wait out the resolver's time-out.
        start = std::chrono::steady_clock::now();
        EXPECT_EQ(Winsock::gethostbyname("cv9a-elsewhere.example"), nullptr);
        EXPECT_EQ(WSAGetLastError(), WSATRY_AGAIN);
        const double other = SecondsSince(start);
        EXPECT_GE(other, 0.9);
        EXPECT_GE(dns.Queries(), 1);
        std::printf("[ figures  ] another name: %.2f s, %d queries to the silent server\n", other,
                    dns.Queries());
        const int asked = dns.Queries();

        // With the loopback the only interface left up, that is the answer.
        ASSERT_TRUE(Sh("ip link set cv9a-side down") && Sh("ip link set cv9a-dns0 down"));
        EXPECT_EQ(ipandhost::GetLocalIPAddress(), QStringLiteral("127.0.0.1"));
        ASSERT_TRUE(Sh("ip link set lo down"));
        EXPECT_EQ(ipandhost::GetLocalIPAddress(), QStringLiteral("127.0.0.1"));
        EXPECT_EQ(dns.Queries(), asked);
    });
    inside.join();
}

// Lease blocks as dhclient writes them, for `address` from `server`, ending
// `expires` seconds from now (negative: already over).
std::string DhclientLease(const std::string& ifname, const std::string& address, const std::string& server,
                          std::time_t expires)
{
    return "lease {\n  interface \"" + ifname + "\";\n  fixed-address " + address
           + ";\n  option dhcp-server-identifier " + server + ";\n  expire epoch "
           + std::to_string(std::time(nullptr) + expires) + ";\n}\n";
}

TEST(LinuxOwnNamespaces, DhcpServerOnlyFromTheLeaseTheInterfaceHolds)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "making namespaces needs root";
    std::thread inside([&] {
        ASSERT_TRUE(Unshare(CLONE_NEWNET | CLONE_NEWNS));
        // No lease file of this machine's is seen, only the test's.
        ASSERT_TRUE(EmptyOver("/var/lib"));
        ASSERT_EQ(::mkdir("/var/lib/dhcp", 0755), 0);
        struct stat st {};
        if (::stat("/run/systemd/netif", &st) == 0) {
            ASSERT_TRUE(EmptyOver("/run/systemd/netif"));
        }
        ASSERT_TRUE(Sh("ip link set lo up"));
        ASSERT_TRUE(Sh("ip link add cv9a-eth type ifb") && Sh("ip addr add 10.96.0.5/24 dev cv9a-eth")
                    && Sh("ip link set cv9a-eth up"));
        QuietLinuxBackend backend;
        auto adapterDhcp = [] {
            for (const auto& adapter : LinuxNetServices::ReadAdapters())
                if (std::string(adapter.info.AdapterName) == "cv9a-eth")
                    return adapter.info.DhcpEnabled;
            return 99u;
        };

        // A static address, and a lease file from an earlier network that
        // has not expired, and one for this address that has.
        const std::string file = "/var/lib/dhcp/dhclient.cv9a-eth.leases";
        Write(file, DhclientLease("cv9a-eth", "192.168.77.50", "192.168.77.1", 86400)
                        + DhclientLease("cv9a-eth", "10.96.0.5", "10.96.0.1", -60));
        EXPECT_EQ(adapterDhcp(), 0u);
        EXPECT_EQ(DHCP.GetDhcpServer(), QString());

        // The lease in force for the address held.
        Write(file, ReadAll(file) + DhclientLease("cv9a-eth", "10.96.0.5", "10.96.0.254", 3600));
        EXPECT_EQ(adapterDhcp(), 1u);
        EXPECT_EQ(DHCP.GetDhcpServer(), QStringLiteral("10.96.0.254"));

        // The address changed by hand: the lease is not held any more.
        ASSERT_TRUE(Sh("ip addr flush dev cv9a-eth") && Sh("ip addr add 10.96.0.6/24 dev cv9a-eth"));
        EXPECT_EQ(adapterDhcp(), 0u);
        EXPECT_EQ(DHCP.GetDhcpServer(), QString());
        EXPECT_TRUE(backend.boxes.isEmpty());
    });
    inside.join();
}

// The look-ups that run together share one read of the kernel's tables, but
// only until the event loop next waits: an address added later is seen at
// the next pass. This runs on the main thread, whose loop it needs, moved into
// a network namespace of its own and back.
TEST(LinuxOwnNamespaces, LookUpsOfOnePassShareOneReadAndTheNextPassReadsAgain)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "making namespaces needs root";
    const int home = ::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(home, 0);
    ASSERT_TRUE(Unshare(CLONE_NEWNET));
    const auto held = [](Ipv4Bytes wanted) {
        const std::vector<netconfig::Address> all = netconfig::ReadAddresses();
        return std::any_of(all.begin(), all.end(), [&](const auto& a) { return a.address == wanted; });
    };
    const Ipv4Bytes first{10, 97, 0, 5}, second{10, 97, 0, 6};
    bool made = false, before = false, samePass = true, nextPass = false, outside = false;
    made = Sh("ip link set lo up") && Sh("ip link add cv12s-eth type ifb")
           && Sh("ip addr add 10.97.0.5/24 dev cv12s-eth") && Sh("ip link set cv12s-eth up");
    if (made) {
        QEventLoop loop;
        QTimer::singleShot(0, &loop, [&] {
            before = held(first);
            Sh("ip addr add 10.97.0.6/24 dev cv12s-eth");
            samePass = held(second);
            QTimer::singleShot(10, &loop, [&] {
                nextPass = held(second);
                loop.quit();
            });
        });
        loop.exec();
        outside = held(second);
    }
    ASSERT_EQ(::setns(home, CLONE_NEWNET), 0) << std::strerror(errno);
    ::close(home);
    ASSERT_TRUE(made);
    EXPECT_TRUE(before);
    EXPECT_FALSE(samePass) << "the second look-up of a pass read the kernel again";
    EXPECT_TRUE(nextPass) << "a read was kept past the pass it was made in";
    EXPECT_TRUE(outside) << "outside the event loop every read is fresh";
}

} // namespace
