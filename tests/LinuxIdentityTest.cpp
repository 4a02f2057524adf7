// Who the monitor says this machine is, on a machine of the test's making:
// interfaces that take real DHCP leases (dnsmasq handing them out over veth
// pairs to dhclient), read by the Linux back end, shown in the windows.
#include "AllWindows.h"
#include "LinuxNamespaces.h"
#include "QtPrinters.h"

#include <QDBusConnection>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A named network namespace, gone again with this object.
class NamedNamespace {
public:
    explicit NamedNamespace(const std::string& role)
        : name_("cvid-" + role + "-" + std::to_string(::getpid()))
    {
        Sh("ip netns del " + name_);
        made_ = Sh("ip netns add " + name_);
    }
    ~NamedNamespace() { Sh("ip netns del " + name_); }
    NamedNamespace(const NamedNamespace&) = delete;
    NamedNamespace& operator=(const NamedNamespace&) = delete;

    bool Made() const { return made_; }
    const std::string& Name() const { return name_; }
    bool Ip(const std::string& arguments) const { return Sh("ip -n " + name_ + " " + arguments); }
    bool Run(const std::string& command) const { return Sh("ip netns exec " + name_ + " " + command); }

private:
    std::string name_;
    bool made_ = false;
};

// The processes the test started, each ended by its id with this object.
class Started {
public:
    ~Started()
    {
        for (pid_t pid : pids_)
            ::kill(pid, SIGTERM);
    }
    // Notes the process whose id is in the file `pidFile`.
    bool Add(const std::string& pidFile)
    {
        const pid_t pid = static_cast<pid_t>(std::atoi(ReadText(pidFile).c_str()));
        if (pid > 0)
            pids_.push_back(pid);
        return pid > 0;
    }

private:
    std::vector<pid_t> pids_;
};

// The Linux back end with the program's folder of the test's, no icon and no
// message box.
class IdentityBackend : public QuietLinuxBackend {
public:
    BOOL Shell_NotifyIconW(DWORD, NOTIFYICONDATA*) override { return TRUE; }
    void ExitProcess(UINT) override {}
    QString AppPath() override { return folder.path(); }
    QTemporaryDir folder;
};

// Puts the calling thread into the network namespace `ns` and a mount
// namespace of its own while it lives, and back where it was after.
class Inside {
public:
    explicit Inside(const NamedNamespace& ns)
    {
        homeNet_ = ::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
        homeMounts_ = ::open("/proc/thread-self/ns/mnt", O_RDONLY | O_CLOEXEC);
        const int fd = ::open(("/run/netns/" + ns.Name()).c_str(), O_RDONLY | O_CLOEXEC);
        inNet_ = homeNet_ >= 0 && fd >= 0 && ::setns(fd, CLONE_NEWNET) == 0;
        if (fd >= 0)
            ::close(fd);
        inMounts_ = inNet_ && homeMounts_ >= 0 && Unshare(CLONE_NEWNS);
    }
    ~Inside()
    {
        if (inMounts_)
            EXPECT_EQ(::setns(homeMounts_, CLONE_NEWNS), 0) << std::strerror(errno);
        if (inNet_)
            EXPECT_EQ(::setns(homeNet_, CLONE_NEWNET), 0) << std::strerror(errno);
        for (int fd : {homeNet_, homeMounts_})
            if (fd >= 0)
                ::close(fd);
    }
    Inside(const Inside&) = delete;
    Inside& operator=(const Inside&) = delete;
    bool Entered() const { return inNet_ && inMounts_; }

private:
    int homeNet_ = -1, homeMounts_ = -1;
    bool inNet_ = false, inMounts_ = false;
};

bool Exists(const char* path)
{
    struct stat st {};
    return ::stat(path, &st) == 0;
}

// Two Ethernet interfaces, each with a lease of its own from a different
// server, and the default route through the second, which holds a /20: the
// hardware address, the address, the mask and the DHCP server shown are all
// the second's, and the mask is the kernel's, not the class guess.
TEST(LinuxIdentity, EveryIdentityTextIsTheDefaultRouteInterfacesWithRealLeases)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "making namespaces needs root";
    ASSERT_TRUE(Sh("command -v dnsmasq") && Sh("command -v dhclient")) << "needs dnsmasq and dhclient";
    QTemporaryDir files;
    const std::string dir = files.path().toStdString();
    ASSERT_EQ(::mkdir((dir + "/leases").c_str(), 0755), 0);

    NamedNamespace server("srv"), client("cli");
    ASSERT_TRUE(server.Made() && client.Made());
    const std::string peer = " netns " + server.Name();
    ASSERT_TRUE(client.Ip("link add eth0 address 02:00:00:00:0a:01 type veth peer name s0" + peer)
                && client.Ip("link add eth1 address 02:00:00:00:0b:01 type veth peer name s1" + peer)
                && client.Ip("link set lo up"));
    ASSERT_TRUE(server.Ip("addr add 198.18.7.1/24 dev s0") && server.Ip("addr add 10.20.16.1/20 dev s1")
                && server.Ip("link set s0 up") && server.Ip("link set s1 up"));

    // The first network names no router, so only the second gives a default
    // route; neither names a name server, so no resolver file is touched.
    Started started;
    ASSERT_TRUE(server.Run("dnsmasq --no-daemon --conf-file=/dev/null --port=0 --bind-interfaces "
                           "--interface=s0 --interface=s1 --user=root --no-ping --dhcp-leasefile="
                           + dir + "/dnsmasq.leases --pid-file=" + dir + "/dnsmasq.pid "
                           + "--dhcp-range=set:a,198.18.7.127,198.18.7.127,255.255.255.0,1h "
                             "--dhcp-range=set:b,10.20.30.40,10.20.30.40,255.255.240.0,1h "
                             "--dhcp-option=tag:a,3 --dhcp-option=6 >"
                           + dir + "/server.log 2>&1 & echo $! >" + dir + "/server.pid; true"));
    ASSERT_TRUE(started.Add(dir + "/server.pid"));
    for (const char* ifname : {"eth0", "eth1"}) {
        const std::string at = dir + "/leases/dhclient." + ifname;
        ASSERT_TRUE(
            client.Run("dhclient -4 -nw -cf /dev/null -lf " + at + ".leases -pf " + at + ".pid " + ifname));
    }
    // dhclient writes the lease once its script has set the address and the
    // route; both come in well under a second.
    bool leased = false;
    for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
         !leased && std::chrono::steady_clock::now() < until;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        leased = ReadText(dir + "/leases/dhclient.eth0.leases").find("198.18.7.1;") != std::string::npos
                 && ReadText(dir + "/leases/dhclient.eth1.leases").find("10.20.16.1;") != std::string::npos;
    }
    for (const char* ifname : {"eth0", "eth1"})
        started.Add(dir + "/leases/dhclient." + ifname + ".pid");
    ASSERT_TRUE(leased) << ReadText(dir + "/leases/dhclient.eth0.leases")
                        << ReadText(dir + "/leases/dhclient.eth1.leases");

    // Threads made from here on would share the mount namespace entered
    // below, which could then not be left: the bus's thread is made first.
    QDBusConnection::systemBus();
    {
        Inside inside(client);
        ASSERT_TRUE(inside.Entered());
        // This machine's own leases and interfaces are not seen; the client's
        // leases are where dhclient keeps them.
        ASSERT_EQ(::mount("sysfs", "/sys", "sysfs", MS_NOSUID | MS_NODEV | MS_NOEXEC, nullptr), 0)
            << std::strerror(errno);
        ASSERT_TRUE(EmptyOver("/var/lib"));
        ASSERT_EQ(::mkdir("/var/lib/dhcp", 0755), 0);
        ASSERT_TRUE(FileOver(dir + "/leases", "/var/lib/dhcp"));
        for (const char* run : {"/run/systemd/netif", "/run/dhcpcd"})
            if (Exists(run))
                ASSERT_TRUE(EmptyOver(run)) << run;

        IdentityBackend backend;
        Form1& f = Form1::Instance();
        details& d = details::Instance();
        const QString mac = QStringLiteral("02-00-00-00-0B-01");
        EXPECT_EQ(f.maclabel->text(), mac);
        EXPECT_EQ(d.padd->text(), mac);
        EXPECT_EQ(f.iplable->text(), QStringLiteral("10.20.30.40"));
        EXPECT_EQ(f.ipa->text(), QStringLiteral("10.20.30.40"));
        EXPECT_EQ(f.sbm->text(), QStringLiteral("255.255.240.0"));
        EXPECT_EQ(d.sb->text(), QStringLiteral("255.255.240.0"));
        EXPECT_EQ(d.ds->text(), QStringLiteral("10.20.16.1"));
        EXPECT_TRUE(backend.boxes.isEmpty()) << backend.boxes.join(QLatin1Char('|')).toStdString();
        UnloadAllWindows();

        // The address table lists the interfaces in the same order.
        ULONG size = 0;
        ASSERT_EQ(GetIpAddrTable(nullptr, &size, FALSE), ERROR_INSUFFICIENT_BUFFER);
        ASSERT_EQ(size, offsetof(MIB_IPADDRTABLE, table) + 3 * sizeof(MIB_IPADDRROW));
        std::vector<BYTE> buffer(size);
        ASSERT_EQ(GetIpAddrTable(reinterpret_cast<MIB_IPADDRTABLE*>(buffer.data()), &size, FALSE), NO_ERROR);
        std::vector<std::string> rows;
        for (std::size_t i = 0; i < 3; ++i) {
            MIB_IPADDRROW row;
            std::memcpy(&row, buffer.data() + offsetof(MIB_IPADDRTABLE, table) + i * sizeof row, sizeof row);
            const auto* a = reinterpret_cast<const BYTE*>(&row.dwAddr);
            const auto* m = reinterpret_cast<const BYTE*>(&row.dwMask);
            rows.push_back(std::to_string(a[0]) + "." + std::to_string(a[1]) + "." + std::to_string(a[2])
                           + "." + std::to_string(a[3]) + "/" + std::to_string(m[0]) + "."
                           + std::to_string(m[1]) + "." + std::to_string(m[2]) + "." + std::to_string(m[3]));
        }
        EXPECT_EQ(rows, (std::vector<std::string>{"10.20.30.40/255.255.240.0", "198.18.7.127/255.255.255.0",
                                                  "127.0.0.1/255.0.0.0"}));
    }
}

} // namespace
