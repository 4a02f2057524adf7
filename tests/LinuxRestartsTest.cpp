// The monitor's counts when an interface starts counting again, and when more
// than its 32-bit record can hold moves between two ticks; and the address
// reads of the same back end while the addresses keep changing. Each in a
// network namespace of the test's own that carries only the test's traffic.
#include "LinuxCounts.h"

#include "platform/linux/NetConfig.h"

#include <set>

namespace {

using namespace countstest;

TEST_F(Counts, ALinkMadeAgainUnderItsIndexWithinOneTickCountsFromItsNewStart)
{
    Namespace a("ra");
    Namespace b("rb");
    ASSERT_TRUE(a.Made() && b.Made());
    const auto make = [&] {
        return a.Ip("link add cv8r0 index 77 type veth peer name cv8q0 netns " + b.Name())
               && a.Ip("link set cv8r0 up") && b.Ip("link set cv8q0 up");
    };
    ASSERT_TRUE(make());
    Inside inside(a);
    ASSERT_TRUE(inside.Entered());
    Form1& f = Start();

    Tick();
    const auto start = a.Counters().at("cv8r0");
    ASSERT_EQ(SendFrames("cv8r0", 3000, 1000), 3000);
    Tick();
    const auto carried = a.Counters().at("cv8r0");
    const std::uint64_t sent = Count(f.lblSent);
    ASSERT_GE(carried.tx - start.tx, 3000000u);
    EXPECT_EQ(sent, carried.tx - start.tx);

    // Deleted and made again under the same index, and some traffic through
    // the new link, all between two ticks.
    ASSERT_TRUE(a.Ip("link del cv8r0"));
    ASSERT_TRUE(make());
    ASSERT_EQ(if_nametoindex("cv8r0"), 77u);
    ASSERT_EQ(SendFrames("cv8r0", 500, 1000), 500);
    const auto remade = a.Counters().at("cv8r0");
    ASSERT_LT(remade.tx, carried.tx) << "the new link counts from zero";
    Tick();
    EXPECT_GE(Count(f.lblSent), sent);
    EXPECT_LE(Count(f.lblSent), sent + remade.tx) << "no more than was sent";
    for (const QString& text : Shown())
        EXPECT_FALSE(text.contains(QLatin1Char('-'))) << text.toStdString();

    // From then on the new link's traffic counts as any other.
    const std::uint64_t before = Count(f.lblSent);
    ASSERT_EQ(SendFrames("cv8r0", 1000, 1000), 1000);
    Tick();
    const std::uint64_t grown = a.Counters().at("cv8r0").tx - remade.tx;
    EXPECT_EQ(Count(f.lblSent) - before, grown);
    EXPECT_EQ(f.outgoin->text(), RateMeter::RateText(grown));
    EXPECT_EQ(Count(f.lblRecv), 0u);
    EXPECT_TRUE(backend().boxes.empty());
}

TEST_F(Counts, MoreThanFourGigabytesBetweenTwoTicksCountWhole)
{
    Namespace ns("big");
    ASSERT_TRUE(ns.Made());
    ASSERT_TRUE(ns.Ip("link set lo up"));
    Inside inside(ns);
    ASSERT_TRUE(inside.Entered());
    Form1& f = Start();
    LoopbackSender loopback;
    ASSERT_TRUE(loopback.Ok());

    Tick();
    const auto start = ns.Counters().at("lo");
    // The program held up between two ticks while 4.5 GB went over the loopback.
    constexpr int Datagrams = 69231;
    ASSERT_EQ(loopback.Send(Datagrams, 65000), Datagrams);
    const auto end = ns.Counters().at("lo");
    ASSERT_GT(end.rx - start.rx, 1ull << 32);
    Tick();

    EXPECT_EQ(Count(f.lblRecv), end.rx - start.rx);
    EXPECT_EQ(Count(f.lblSent), end.tx - start.tx);
    EXPECT_EQ(f.incommin->text(), RateMeter::RateText(end.rx - start.rx));
    EXPECT_EQ(f.outgoin->text(), RateMeter::RateText(end.tx - start.tx));
    EXPECT_FALSE(f.tby->isHidden()) << "both grew";
    // The totals themselves stay those of the 32-bit records.
    EXPECT_EQ(Form2::Instance().br->text(), Grouped(end.rx));
    EXPECT_EQ(Form2::Instance().bs->text(), Grouped(end.tx));
    EXPECT_TRUE(backend().boxes.empty());
}

TEST_F(Counts, AddressReadsWhileAddressesKeepChangingListEachOnceAndNoneMissing)
{
    Namespace ns("addr");
    ASSERT_TRUE(ns.Made());
    ASSERT_TRUE(ns.Ip("link add cv8s0 type ifb") && ns.Ip("link set cv8s0 up"));
    QTemporaryDir scratch;
    const std::string steady = scratch.filePath(QStringLiteral("steady")).toStdString();
    const std::string add = scratch.filePath(QStringLiteral("add")).toStdString();
    const std::string del = scratch.filePath(QStringLiteral("del")).toStdString();
    const std::string stop = scratch.filePath(QStringLiteral("stop")).toStdString();
    constexpr int Steady = 3000;
    {
        std::ofstream out(steady);
        for (int i = 0; i < Steady; ++i)
            out << "address add 10.90." << i / 250 << '.' << i % 250 + 1 << "/32 dev cv8s0\n";
        // Host-scoped addresses go before the global ones in the interface's
        // list, so that each one that comes or goes moves every steady one.
        std::ofstream in(add), out2(del);
        for (int i = 1; i <= 200; ++i) {
            in << "address add 10.91.0." << i << "/32 dev cv8s0 scope host\n";
            out2 << "address del 10.91.0." << i << "/32 dev cv8s0\n";
        }
    }
    ASSERT_TRUE(Shell("ip -n " + ns.Name() + " -batch " + steady));
    Inside inside(ns);
    ASSERT_TRUE(inside.Entered());
    const int index = static_cast<int>(if_nametoindex("cv8s0"));
    ASSERT_GT(index, 0);

    // What one read lists: how many of the steady addresses, and whether
    // any pair came twice.
    const auto read = [&](int& steadyListed, int& twice) {
        std::set<std::pair<int, Ipv4Bytes>> listed;
        steadyListed = 0;
        twice = 0;
        for (const netconfig::Address& a : netconfig::ReadAddresses()) {
            twice += !listed.emplace(a.index, a.address).second;
            steadyListed += a.index == index && a.address[0] == 10 && a.address[1] == 90;
        }
    };
    int steadyListed = 0, twice = 0;
    read(steadyListed, twice);
    ASSERT_EQ(steadyListed, Steady);

    std::thread churn([&] {
        const std::string ip = "ip -n " + ns.Name() + " -force -batch ";
        Shell("timeout 30 sh -c 'while [ ! -e " + stop + " ]; do " + ip + add + "; " + ip + del + "; done'");
    });
    using Clock = std::chrono::steady_clock;
    const auto begin = Clock::now();
    int reads = 0, wrong = 0;
    while (Clock::now() - begin < std::chrono::seconds(2)) {
        read(steadyListed, twice);
        ++reads;
        if (steadyListed != Steady || twice != 0) {
            if (wrong++ == 0)
                ADD_FAILURE() << "read " << reads << ": " << steadyListed << " of the " << Steady
                              << " steady addresses, " << twice << " listed twice";
        }
    }
    std::ofstream(stop) << "stop\n";
    churn.join();
    EXPECT_EQ(wrong, 0) << "of " << reads << " reads";
    std::printf("address churn: %d reads, %d wrong\n", reads, wrong);
}

} // namespace
