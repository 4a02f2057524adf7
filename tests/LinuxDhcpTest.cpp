// The DHCP server as the Linux back end finds it for each client in real
// namespaces of the test's own: dhcpcd's lease files of every network,
// dhcpcd's unprivileged socket when only root may read its lease, the
// lifetime of a systemd-networkd lease, and a NetworkManager that does not
// answer.
#include "LinuxNamespaces.h"
#include "QtPrinters.h"
#include "lookups/DHCP.h"
#include "platform/linux/LinuxNetServices.h"
#include "platform/linux/NetworkManagerDhcp.h"
#include "platform/linux/files/CappedFile.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusVirtualObject>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <net/if.h>
#include <poll.h>
#include <sys/fsuid.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <utime.h>

#include <atomic>
#include <csignal>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

std::string Bytes(const char* dotted)
{
    unsigned a, b, c, d;
    std::sscanf(dotted, "%u.%u.%u.%u", &a, &b, &c, &d);
    return {static_cast<char>(a), static_cast<char>(b), static_cast<char>(c), static_cast<char>(d)};
}

// A DHCP acknowledgement as dhcpcd keeps it: `address` leased by `server`
// for a day.
std::string DhcpAck(const char* address, const char* server)
{
    std::string m(236, '\0');
    m[0] = 2;
    m[1] = 1;
    m[2] = 6;
    m.replace(16, 4, Bytes(address));
    m += std::string("\x63\x82\x53\x63", 4);
    m += std::string("\x35\x01\x05\x33\x04\x00\x01\x51\x80\x36\x04", 11) + Bytes(server) + "\xff";
    return m;
}

// The DHCP server Corvane shows, and whether the adapter reads as using DHCP.
struct Shown {
    QString server;
    unsigned dhcp = 99;
};

Shown ShownFor(const char* ifname)
{
    Shown shown;
    for (const auto& adapter : LinuxNetServices::ReadAdapters())
        if (std::string(adapter.info.AdapterName) == ifname)
            shown.dhcp = adapter.info.DhcpEnabled;
    shown.server = DHCP.GetDhcpServer();
    return shown;
}

// Sets the time a file was last written, `ago` seconds before now.
bool WrittenAgo(const std::string& path, int ago)
{
    const std::time_t then = std::time(nullptr) - ago;
    const utimbuf times{then, then};
    return ::utime(path.c_str(), &times) == 0;
}

TEST(LinuxDhcpNamespaces, DhcpcdLeasesOfEveryNetworkAndNetworkdLeasesWithinTheirLifetime)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "making namespaces needs root";
    std::thread inside([&] {
        ASSERT_TRUE(Unshare(CLONE_NEWNET | CLONE_NEWNS));
        // No lease of this machine's is seen, only the test's.
        ASSERT_TRUE(EmptyOver("/var/lib") && EmptyOver("/run"));
        struct stat st {};
        if (::stat("/var/db/dhcpcd", &st) == 0) {
            ASSERT_TRUE(EmptyOver("/var/db/dhcpcd"));
        }
        ASSERT_TRUE(::mkdir("/var/lib/dhcpcd", 0755) == 0 && ::mkdir("/var/lib/dhcpcd5", 0755) == 0);
        ASSERT_TRUE(Sh("mkdir -p /run/systemd/netif/leases"));
        ASSERT_TRUE(Sh("ip link set lo up") && Sh("ip link add cvdh-wl type ifb")
                    && Sh("ip addr add 10.95.0.5/24 dev cvdh-wl") && Sh("ip link set cvdh-wl up"));
        QuietLinuxBackend backend;

        // Another network's lease, of another address, is not this one's.
        Write("/var/lib/dhcpcd/cvdh-wl-OtherNet.lease", DhcpAck("192.168.5.5", "192.168.5.1"));
        EXPECT_EQ(ShownFor("cvdh-wl").dhcp, 0u);
        EXPECT_EQ(ShownFor("cvdh-wl").server, QString());
        // dhcpcd 9's lease of this network, beside it.
        Write("/var/lib/dhcpcd/cvdh-wl-HomeNet.lease", DhcpAck("10.95.0.5", "10.95.0.1"));
        EXPECT_EQ(ShownFor("cvdh-wl").dhcp, 1u);
        EXPECT_EQ(ShownFor("cvdh-wl").server, QStringLiteral("10.95.0.1"));
        // dhcpcd 6 to 8's, of a network whose name has a dash.
        ASSERT_EQ(::unlink("/var/lib/dhcpcd/cvdh-wl-HomeNet.lease"), 0);
        Write("/var/lib/dhcpcd5/dhcpcd-cvdh-wl-Home-Net.lease", DhcpAck("10.95.0.5", "10.95.0.2"));
        EXPECT_EQ(ShownFor("cvdh-wl").server, QStringLiteral("10.95.0.2"));

        // systemd-networkd's lease comes first while its lifetime lasts.
        const std::string networkd =
            "/run/systemd/netif/leases/" + std::to_string(::if_nametoindex("cvdh-wl"));
        Write(networkd, "ADDRESS=10.95.0.5\nSERVER_ADDRESS=10.95.0.9\nLIFETIME=120\n");
        ASSERT_TRUE(WrittenAgo(networkd, 60));
        EXPECT_EQ(ShownFor("cvdh-wl").server, QStringLiteral("10.95.0.9"));
        ASSERT_TRUE(WrittenAgo(networkd, 121));
        EXPECT_EQ(ShownFor("cvdh-wl").server, QStringLiteral("10.95.0.2"));
        // An expired networkd lease alone is no lease.
        ASSERT_EQ(::unlink("/var/lib/dhcpcd5/dhcpcd-cvdh-wl-Home-Net.lease"), 0);
        EXPECT_EQ(ShownFor("cvdh-wl").dhcp, 0u);
        EXPECT_EQ(ShownFor("cvdh-wl").server, QString());
        EXPECT_TRUE(backend.boxes.isEmpty());
    });
    inside.join();
}

// Stands in for a dhcpcd on its unprivileged control socket at `path`: it
// answers the question "-4 -U IF" as dhcpcd 9.4 does, with a lease of
// `address` from `server`, or never when `silent`.
class DhcpcdStandIn {
public:
    DhcpcdStandIn(const std::string& path, const std::string& ifname) : ifname_(ifname)
    {
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
        ready_ = fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
                 && ::chmod(path.c_str(), 0666) == 0 && ::listen(fd_, 8) == 0;
        thread_ = std::thread([this] { Serve(); });
    }
    ~DhcpcdStandIn()
    {
        stop_ = true;
        thread_.join();
        ::close(fd_);
    }
    DhcpcdStandIn(const DhcpcdStandIn&) = delete;
    DhcpcdStandIn& operator=(const DhcpcdStandIn&) = delete;

    bool Ready() const { return ready_; }
    int Questions() const { return questions_; }
    std::atomic<const char*> address{"10.95.0.5"};
    std::atomic<bool> silent{false};

private:
    void Serve()
    {
        while (ready_ && !stop_) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0)
                continue;
            const int client = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0)
                continue;
            const std::string expected = std::string("dhcpcd\0-4\0-U\0", 13) + ifname_ + '\0';
            std::string question(expected.size(), '\0');
            if (::recv(client, question.data(), question.size(), MSG_WAITALL) == ssize_t(question.size())
                && question == expected)
                questions_ += 1;
            if (silent) {
                while (!stop_)
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
            } else {
                std::string lease;
                for (const std::string& setting :
                     {std::string("reason=BOUND"), "interface=" + ifname_, std::string("protocol=dhcp"),
                      "new_ip_address=" + std::string(address.load()),
                      std::string("new_subnet_mask=255.255.255.0"), std::string("new_dhcp_lease_time=120"),
                      std::string("new_dhcp_server_identifier=10.95.0.7")})
                    lease += setting + '\0';
                const std::size_t count = 1, length = lease.size();
                std::string reply(reinterpret_cast<const char*>(&count), sizeof count);
                reply.append(reinterpret_cast<const char*>(&length), sizeof length).append(lease);
                (void)::send(client, reply.data(), reply.size(), MSG_NOSIGNAL);
            }
            ::close(client);
        }
    }

    std::string ifname_;
    int fd_ = -1;
    bool ready_ = false;
    std::atomic<bool> stop_{false};
    std::atomic<int> questions_{0};
    std::thread thread_;
};

TEST(LinuxDhcpNamespaces, DhcpcdLeaseOnlyRootMayReadIsAskedOfDhcpcd)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "making namespaces needs root";
    std::thread inside([&] {
        ASSERT_TRUE(Unshare(CLONE_NEWNET | CLONE_NEWNS));
        ASSERT_TRUE(EmptyOver("/var/lib") && EmptyOver("/run"));
        ASSERT_TRUE(::mkdir("/var/lib/dhcpcd", 0755) == 0 && ::mkdir("/run/dhcpcd", 0755) == 0);
        ASSERT_TRUE(Sh("ip link set lo up") && Sh("ip link add cvdh-wl type ifb")
                    && Sh("ip addr add 10.95.0.5/24 dev cvdh-wl") && Sh("ip link set cvdh-wl up"));
        // dhcpcd writes its lease for root alone.
        const std::string lease = "/var/lib/dhcpcd/cvdh-wl.lease";
        Write(lease, DhcpAck("10.95.0.5", "10.95.0.1"));
        ASSERT_EQ(::chmod(lease.c_str(), 0640), 0);
        DhcpcdStandIn dhcpcd("/run/dhcpcd/cvdh-wl-4.unpriv.sock", "cvdh-wl");
        ASSERT_TRUE(dhcpcd.Ready());
        QuietLinuxBackend backend;
        EXPECT_EQ(ShownFor("cvdh-wl").server, QStringLiteral("10.95.0.1"));
        EXPECT_EQ(dhcpcd.Questions(), 0);

        // From here on this thread reads files as an ordinary user.
        ::setfsgid(65534);
        ::setfsuid(65534);
        ASSERT_EQ(static_cast<uid_t>(::setfsuid(65534)), 65534u);
        ASSERT_FALSE(ReadFileCapped(lease).has_value());
        EXPECT_EQ(ShownFor("cvdh-wl").dhcp, 1u);
        EXPECT_EQ(ShownFor("cvdh-wl").server, QStringLiteral("10.95.0.7"));
        EXPECT_GE(dhcpcd.Questions(), 1);

        // dhcpcd's lease of an address the interface does not hold.
        dhcpcd.address = "10.95.0.99";
        EXPECT_EQ(ShownFor("cvdh-wl").dhcp, 0u);
        // A dhcpcd that takes the question and never answers holds the
        // look-up up only briefly.
        dhcpcd.silent = true;
        const auto start = Clock::now();
        EXPECT_EQ(DHCP.GetDhcpServer(), QString());
        const double waited = SecondsSince(start);
        EXPECT_LT(waited, 0.3);
        std::printf("[ figures  ] a silent dhcpcd held the look-up up %.0f ms\n", waited * 1000);
        ::setfsuid(0);
        ::setfsgid(0);
    });
    inside.join();
}

// An object on the bus that takes every call and never answers, as a
// NetworkManager that hangs does.
class Unanswering : public QDBusVirtualObject {
public:
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage&, const QDBusConnection&) override { return true; }
};

TEST(NetworkManagerAnswers, ASilentNetworkManagerHoldsAPassUpAQuarterSecondAtMost)
{
    QTemporaryDir dir;
    const QString address = QStringLiteral("unix:path=") + dir.filePath(QStringLiteral("bus"));
    FILE* daemon = ::popen(
        ("dbus-daemon --session --fork --print-pid --address=" + address.toStdString() + " 2>/dev/null")
            .c_str(),
        "r");
    int pid = 0;
    if (!daemon || std::fscanf(daemon, "%d", &pid) != 1 || pid <= 0) {
        if (daemon)
            ::pclose(daemon);
        GTEST_SKIP() << "no dbus-daemon to run a private bus";
    }
    ::pclose(daemon);
    double waited = -1, atStartUp = -1;
    {
        QDBusConnection standIn = QDBusConnection::connectToBus(address, QStringLiteral("cvdh-nm-stand-in"));
        Unanswering silent;
        ASSERT_TRUE(standIn.registerService(QStringLiteral("org.freedesktop.NetworkManager")));
        ASSERT_TRUE(standIn.registerVirtualObject(QStringLiteral("/org/freedesktop/NetworkManager"), &silent,
                                                  QDBusConnection::SubPath));
        NetworkManagerAnswers answers(
            QDBusConnection::connectToBus(address, QStringLiteral("cvdh-nm-asker")));

        // Start-up, before the loop runs, looks every interface up twice too.
        bool managed = false;
        const auto start = Clock::now();
        for (int round = 0; round < 2; ++round)
            for (int i = 0; i < 8; ++i)
                managed = managed || answers.Of(QStringLiteral("eth%1").arg(i)).managed;
        atStartUp = SecondsSince(start);

        // One refresh: every interface looked up twice in one pass.
        QEventLoop loop;
        QTimer::singleShot(0, &loop, [&] {
            const auto start = Clock::now();
            for (int round = 0; round < 2; ++round)
                for (int i = 0; i < 8; ++i)
                    managed = managed || answers.Of(QStringLiteral("eth%1").arg(i)).managed;
            waited = SecondsSince(start);
            loop.quit();
        });
        loop.exec();
        EXPECT_FALSE(managed);

        standIn.unregisterObject(QStringLiteral("/org/freedesktop/NetworkManager"));
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("cvdh-nm-stand-in"));
    QDBusConnection::disconnectFromBus(QStringLiteral("cvdh-nm-asker"));
    ::kill(pid, SIGTERM);
    // It was asked, and waited for, but not past the budget.
    EXPECT_GE(waited, 0.1);
    EXPECT_LT(waited, 0.25 + 0.1);
    EXPECT_LT(atStartUp, 0.25 + 0.1); // once, not for every question
    std::printf("[ figures  ] a silent NetworkManager held a refresh of 8 interfaces up %.0f ms\n",
                waited * 1000);
}

} // namespace
