// The interface table's counters as traffic this test makes over the
// loopback moves them, and how reads within one pass of the event loop share
// one kernel read.
#include "LinuxIfTable.h"

#include <QEventLoop>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <optional>
#include <thread>
#include <vector>

namespace {

using namespace iftabletest;

// --- Traffic -------------------------------------------------------------------

TEST(LinuxIfTableTraffic, LoopbackCountsWhatIsSentOverIt)
{
    // 1 MiB to send over loopback, large enough that the octet counters must move by at least this
    // much.
    constexpr std::size_t Total = 1 << 20;

    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // Binding to port 0 lets the kernel choose a free port; getsockname then reads it back into
    // address for connect.
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 1), 0);
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);

    // Taken before any of the test's traffic, as the baseline for the distances below.
    const auto before = FindRow(ReadTable(), "lo");
    ASSERT_TRUE(before);

    std::size_t received = 0;
    // The reader accepts one connection and counts bytes until the peer closes. received is
    // written only here and read only after join.
    std::thread reader([&] {
        const int peer = ::accept(listener, nullptr, nullptr);
        if (peer < 0)
            return;
        char chunk[64 * 1024];
        for (;;) {
            const ssize_t n = ::recv(peer, chunk, sizeof chunk, 0);
            if (n <= 0)
                break;
            received += static_cast<std::size_t>(n);
        }
        ::close(peer);
    });
    const int sender = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const bool connected =
        sender >= 0 && ::connect(sender, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    std::size_t sent = 0;
    if (connected) {
        std::vector<char> data(64 * 1024, 'x');
        while (sent < Total) {
            // Sends in chunks of at most 64 KiB, shortening the last one to land exactly on Total.
            // MSG_NOSIGNAL turns a vanished reader into an error return instead of SIGPIPE.
            const ssize_t n = ::send(sender, data.data(), std::min(data.size(), Total - sent), MSG_NOSIGNAL);
            if (n <= 0)
                break;
            sent += static_cast<std::size_t>(n);
        }
    } else {
        // Wakes the reader, for whom no connection is coming.
        ::shutdown(listener, SHUT_RDWR);
    }
    // Closing the sender gives the reader end-of-stream, so its loop ends and the join below
    // returns.
    if (sender >= 0)
        ::close(sender);
    reader.join();
    ::close(listener);
    ASSERT_EQ(sent, Total);
    ASSERT_EQ(received, Total);

    const auto after = FindRow(ReadTable(), "lo");
    ASSERT_TRUE(after);
    // Loopback receives what it sends, and the headers come on top.
    EXPECT_GE(Forward(before->dwInOctets, after->dwInOctets), Total);
    EXPECT_GE(Forward(before->dwOutOctets, after->dwOutOctets), Total);
    EXPECT_GT(Forward(before->dwInUcastPkts, after->dwInUcastPkts), 0u);
    EXPECT_GT(Forward(before->dwOutUcastPkts, after->dwOutUcastPkts), 0u);
}

// Timers that fall due together each read the table; within one pass of the
// event loop they share one kernel read, and the next pass reads afresh.
TEST(LinuxIfTableTraffic, ReadsShareOnePassOfTheEventLoopOnly)
{
    // 100 datagrams of 1000 bytes: the counters must move by at least 100000 bytes once a new read
    // is made.
    constexpr int Datagrams = 100;
    constexpr std::size_t Size = 1000;
    // A UDP socket bound on loopback sends to its own address, so each datagram crosses lo both
    // out and in.
    const int sink = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(sink, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(sink, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::getsockname(sink, reinterpret_cast<sockaddr*>(&address), &length), 0);

    std::optional<MIB_IFROW> before, samePass, nextPass;
    int sent = 0;
    QEventLoop loop;
    // The first callback runs in one pass of the event loop. It reads the table, sends the traffic
    // and reads again in that same pass.
    QTimer::singleShot(0, &loop, [&] {
        before = FindRow(ReadTable(), "lo");
        const std::vector<char> data(Size, 'x');
        for (int i = 0; i < Datagrams; ++i)
            if (::sendto(sink, data.data(), data.size(), 0, reinterpret_cast<sockaddr*>(&address),
                         sizeof address)
                == static_cast<ssize_t>(Size))
                ++sent;
        // Read in the same pass as before, this must reuse that kernel read and so miss the
        // datagrams just sent.
        samePass = FindRow(ReadTable(), "lo");
        // Ten milliseconds later is a later pass of the loop, which must read the kernel afresh.
        QTimer::singleShot(10, &loop, [&] {
            nextPass = FindRow(ReadTable(), "lo");
            loop.quit();
        });
    });
    loop.exec();
    ::close(sink);
    ASSERT_EQ(sent, Datagrams);
    ASSERT_TRUE(before && samePass && nextPass);
    // Equal counters show that the second read in the pass shared the first one's data.
    EXPECT_EQ(samePass->dwInOctets, before->dwInOctets);
    EXPECT_EQ(samePass->dwOutOctets, before->dwOutOctets);
    // The next pass must see at least the 100000 bytes sent, in both directions.
    EXPECT_GE(Forward(before->dwInOctets, nextPass->dwInOctets), Datagrams * Size);
    EXPECT_GE(Forward(before->dwOutOctets, nextPass->dwOutOctets), Datagrams * Size);
}
} // namespace
