// What the tests of the monitor's counts against the Linux back end share: a
// network namespace of the test's own that carries only the test's traffic,
// the thread moved into it, the back end with its boxes and tip recorded, the
// monitor started on it, and ways to send traffic.
#pragma once

#include "AllWindows.h"
#include "QtPrinters.h"
#include "platform/linux/LinuxBackend.h"
#include "platform/linux/LinuxTray.h"
#include "platform/linux/NetConfig.h"
#include "ui/Form1.h"
#include "ui/Form2.h"
#include "ui/NumberText.h"
#include "ui/details.h"
#include "ui/frmAbout.h"
#include "ui/ig.h"
#include "ui/settings.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <net/if.h>
#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/if_ether.h>
#include <linux/if_packet.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace countstest {

inline bool Shell(const std::string& command)
{
    const int status = std::system((command + " >/dev/null 2>&1").c_str());
    return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

inline std::string Output(const std::string& command)
{
    std::string text;
    if (FILE* p = ::popen(command.c_str(), "r")) {
        char chunk[4096];
        std::size_t n;
        while ((n = std::fread(chunk, 1, sizeof chunk, p)) > 0)
            text.append(chunk, n);
        ::pclose(p);
    }
    return text;
}

// A named network namespace without IPv6, so that nothing but what the test
// sends moves over its links; gone again with this object.
class Namespace {
public:
    explicit Namespace(const std::string& role) : name_("cv8-" + role + "-" + std::to_string(::getpid()))
    {
        Shell("ip netns del " + name_);
        made_ =
            Shell("ip netns add " + name_)
            && Shell("ip netns exec " + name_
                     + " sysctl -qw net.ipv6.conf.all.disable_ipv6=1 net.ipv6.conf.default.disable_ipv6=1");
    }
    ~Namespace() { Shell("ip netns del " + name_); }
    Namespace(const Namespace&) = delete;
    Namespace& operator=(const Namespace&) = delete;

    bool Made() const { return made_; }
    const std::string& Name() const { return name_; }
    bool Ip(const std::string& arguments) const { return Shell("ip -n " + name_ + " " + arguments); }

    struct Bytes {
        std::uint64_t rx = 0;
        std::uint64_t tx = 0;
    };
    // The kernel's own 64-bit counters of each interface, by name.
    std::map<std::string, Bytes> Counters() const
    {
        std::map<std::string, Bytes> result;
        const auto doc =
            QJsonDocument::fromJson(QByteArray::fromStdString(Output("ip -n " + name_ + " -j -s link show")));
        for (const auto& v : doc.array()) {
            const QJsonObject link = v.toObject();
            const QJsonObject stats = link[QStringLiteral("stats64")].toObject();
            result[link[QStringLiteral("ifname")].toString().toStdString()] =
                Bytes{static_cast<std::uint64_t>(
                          stats[QStringLiteral("rx")].toObject()[QStringLiteral("bytes")].toDouble()),
                      static_cast<std::uint64_t>(
                          stats[QStringLiteral("tx")].toObject()[QStringLiteral("bytes")].toDouble())};
        }
        return result;
    }

private:
    std::string name_;
    bool made_ = false;
};

// Puts this thread into a namespace while it lives. Sockets keep the
// namespace they were made in, so the back end made inside reads it.
class Inside {
public:
    explicit Inside(const Namespace& ns)
    {
        home_ = ::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
        const int fd = ::open(("/run/netns/" + ns.Name()).c_str(), O_RDONLY | O_CLOEXEC);
        entered_ = home_ >= 0 && fd >= 0 && ::setns(fd, CLONE_NEWNET) == 0;
        if (fd >= 0)
            ::close(fd);
    }
    ~Inside()
    {
        if (entered_)
            ::setns(home_, CLONE_NEWNET);
        if (home_ >= 0)
            ::close(home_);
    }
    Inside(const Inside&) = delete;
    Inside& operator=(const Inside&) = delete;
    bool Entered() const { return entered_; }

private:
    int home_ = -1;
    bool entered_ = false;
};

// This machine's back end, but message boxes are recorded rather than shown,
// the tray's tip is kept as the tray would show it, and the process stays.
class WatchedLinux : public LinuxBackend {
public:
    std::vector<QString> boxes;
    QString tip;
    QString folder;

    int MessageBox(HWND, const QString& text, const QString&, UINT) override
    {
        boxes.push_back(text);
        return IDOK;
    }
    BOOL Shell_NotifyIconW(DWORD, NOTIFYICONDATA* data) override
    {
        if (data)
            tip = LinuxTray::TipText(*data);
        return TRUE;
    }
    void ExitProcess(UINT) override {}
    QString AppPath() override { return folder; }
};

class Counts : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "making network namespaces needs root";
        QLocale::setDefault(QLocale(QStringLiteral("en_US")));
        ReloadUserLocale();
    }
    void TearDown() override
    {
        // The windows go first: the main window's end still calls the shell.
        UnloadAllWindows();
        InstallBackend(nullptr);
        backend_.reset();
    }

    // Starts the monitor on a back end made in this thread's namespace.
    Form1& Start()
    {
        backend_ = std::make_unique<WatchedLinux>();
        backend_->folder = folder_.path();
        InstallBackend(backend_.get());
        Form1& f = Form1::Instance();
        // What the start-up's own look-ups may have to say in a bare
        // namespace is not what these tests look at.
        backend_->boxes.clear();
        return f;
    }
    WatchedLinux& backend() { return *backend_; }

    // One tick of the sampler and one of the rate meter.
    static void Tick()
    {
        Form1::Instance().Timer1->Tick();
        ig().Timer1->Tick();
    }
    // Every label that shows a count or a rate, and the tray's tip.
    QStringList Shown()
    {
        Form1& f = Form1::Instance();
        Form2& bar = Form2::Instance();
        return {f.lblRecv->text(), f.lblSent->text(), f.incommin->text(), f.outgoin->text(), bar.br->text(),
                bar.bs->text(),    bar.ib->text(),    bar.ob->text(),     backend().tip};
    }
    static std::uint64_t Count(Label* label) { return label->text().toULongLong(); }
    static QString Grouped(std::uint64_t total)
    {
        return QLocale(QStringLiteral("en_US")).toString(static_cast<qulonglong>(total % (1ull << 32)));
    }

private:
    QTemporaryDir folder_;
    std::unique_ptr<WatchedLinux> backend_;
};

// Datagrams over the loopback, to a socket that never reads them: the
// loopback counts them all the same.
class LoopbackSender {
public:
    LoopbackSender()
    {
        sink_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sender_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        to_.sin_family = AF_INET;
        to_.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof to_;
        ok_ = sink_ >= 0 && sender_ >= 0 && ::bind(sink_, reinterpret_cast<sockaddr*>(&to_), sizeof to_) == 0
              && ::getsockname(sink_, reinterpret_cast<sockaddr*>(&to_), &length) == 0;
    }
    ~LoopbackSender()
    {
        if (sink_ >= 0)
            ::close(sink_);
        if (sender_ >= 0)
            ::close(sender_);
    }
    bool Ok() const { return ok_; }
    // Sends `count` datagrams of `size` bytes; how many went.
    int Send(int count, std::size_t size)
    {
        std::vector<char> data(size, 'c');
        int sent = 0;
        for (int i = 0; i < count; ++i)
            sent += ::sendto(sender_, data.data(), data.size(), 0, reinterpret_cast<const sockaddr*>(&to_),
                             sizeof to_)
                    == static_cast<ssize_t>(size);
        return sent;
    }

private:
    int sink_ = -1;
    int sender_ = -1;
    sockaddr_in to_{};
    bool ok_ = false;
};

// Raw Ethernet frames out of one interface: no address, nothing but them.
inline int SendFrames(const char* name, int count, std::size_t size)
{
    const int s = ::socket(AF_PACKET, SOCK_RAW | SOCK_CLOEXEC, 0);
    if (s < 0)
        return 0;
    sockaddr_ll to{};
    to.sll_family = AF_PACKET;
    to.sll_ifindex = static_cast<int>(if_nametoindex(name));
    to.sll_halen = ETH_ALEN;
    std::vector<unsigned char> frame(size, 0);
    for (int i = 0; i < ETH_ALEN; ++i)
        frame[i] = 0xFF;
    frame[6] = 0x02;  // a locally administered source
    frame[12] = 0x88; // the ethertype left for local experiments
    frame[13] = 0xB5;
    int sent = 0;
    for (int i = 0; i < count; ++i)
        sent += ::sendto(s, frame.data(), frame.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to)
                == static_cast<ssize_t>(size);
    ::close(s);
    return sent;
}

} // namespace countstest
