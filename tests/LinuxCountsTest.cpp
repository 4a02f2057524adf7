// The monitor's counts as a person reads them, with the Linux back end reading
// a network namespace of the test's own that carries only the test's traffic:
// past 2^31 bytes, with a link that carries traffic going away and another
// moving in, and with links coming and going by the hundred.
#include "LinuxCounts.h"

namespace {

using namespace countstest;

TEST_F(Counts, PastTwoGigabytesOverTheLoopbackNothingTurnsNegative)
{
    Namespace ns("lo");
    ASSERT_TRUE(ns.Made());
    ASSERT_TRUE(ns.Ip("link set lo up"));
    Inside inside(ns);
    ASSERT_TRUE(inside.Entered());
    Start();
    LoopbackSender loopback;
    ASSERT_TRUE(loopback.Ok());

    const auto start = ns.Counters().at("lo");
    Tick();
    // 2.4 GB in 60,000-byte datagrams, a tick after every tenth of it.
    constexpr int Datagrams = 40000;
    constexpr std::size_t Size = 60000;
    for (int part = 0; part < 10; ++part) {
        ASSERT_EQ(loopback.Send(Datagrams / 10, Size), Datagrams / 10);
        Tick();
        for (const QString& text : Shown())
            EXPECT_FALSE(text.contains(QLatin1Char('-'))) << text.toStdString();
        EXPECT_NE(Form1::Instance().incommin->text(), QStringLiteral("0 kbps"));
    }
    const auto end = ns.Counters().at("lo");
    ASSERT_GT(end.rx, 2400000000u);
    ASSERT_GT(end.rx, 1ull << 31) << "the total passed 2^31";

    Form1& f = Form1::Instance();
    EXPECT_EQ(Count(f.lblRecv), end.rx - start.rx);
    EXPECT_EQ(Count(f.lblSent), end.tx - start.tx);
    EXPECT_EQ(Form2::Instance().br->text(), Grouped(end.rx));
    EXPECT_EQ(Form2::Instance().bs->text(), Grouped(end.tx));
    EXPECT_EQ(backend().tip,
              "Total Bytes received: " + Grouped(end.rx) + "\r\nTotal Bytes sent: " + Grouped(end.tx));
    EXPECT_TRUE(backend().boxes.empty());
    std::printf("loopback: %llu bytes since start, totals shown %s / %s\n",
                static_cast<unsigned long long>(Count(f.lblRecv)), qPrintable(Form2::Instance().br->text()),
                qPrintable(Form2::Instance().bs->text()));
}

TEST_F(Counts, LinksThatGoAwayOrMoveInLeaveTheCountsAsTheyWere)
{
    Namespace a("a");
    Namespace b("b");
    ASSERT_TRUE(a.Made() && b.Made());
    ASSERT_TRUE(a.Ip("link add cv8v0 type veth peer name cv8p0 netns " + b.Name()));
    ASSERT_TRUE(a.Ip("link set cv8v0 up"));
    ASSERT_TRUE(b.Ip("link set cv8p0 up"));
    Inside inside(a);
    ASSERT_TRUE(inside.Entered());
    Form1& f = Start();

    const auto start = a.Counters().at("cv8v0");
    Tick();
    ASSERT_EQ(SendFrames("cv8v0", 3000, 1000), 3000);
    Tick();
    const auto carried = a.Counters().at("cv8v0");
    ASSERT_GE(carried.tx - start.tx, 2000000u) << "the link carried traffic";
    const std::uint64_t sent = Count(f.lblSent);
    EXPECT_EQ(sent, carried.tx - start.tx);
    EXPECT_EQ(Count(f.lblRecv), 0u);

    // The far end, having received it all, moves in with its counts.
    ASSERT_GT(b.Counters().at("cv8p0").rx, 2000000u);
    ASSERT_TRUE(b.Ip("link set cv8p0 netns " + a.Name()));
    Tick();
    EXPECT_EQ(Count(f.lblRecv), 0u) << "counts that moved in are not traffic here";
    EXPECT_EQ(Count(f.lblSent), sent);
    EXPECT_EQ(f.incommin->text(), QStringLiteral("0 kbps"));
    EXPECT_EQ(f.outgoin->text(), QStringLiteral("0 kbps"));
    EXPECT_FALSE(f.noby->isHidden()) << "nothing grew";

    // Traffic again, then the link goes away between two ticks.
    ASSERT_TRUE(a.Ip("link set cv8p0 up"));
    ASSERT_GT(SendFrames("cv8v0", 1000, 1000), 0);
    ASSERT_TRUE(a.Ip("link del cv8v0"));
    Tick();
    Tick();
    EXPECT_EQ(Count(f.lblSent), sent) << "what went with the link neither adds nor takes away";
    EXPECT_EQ(Count(f.lblRecv), 0u);
    for (const QString& text : Shown())
        EXPECT_FALSE(text.contains(QLatin1Char('-'))) << text.toStdString();
    EXPECT_EQ(f.outgoin->text(), QStringLiteral("0 kbps"));
    EXPECT_TRUE(backend().boxes.empty());
}

TEST_F(Counts, HundredsOfLinksComingAndGoingNeverStopTheCounts)
{
    Namespace ns("churn");
    ASSERT_TRUE(ns.Made());
    ASSERT_TRUE(ns.Ip("link set lo up"));
    QTemporaryDir scratch;
    const std::string batch = scratch.filePath(QStringLiteral("churn")).toStdString();
    const std::string stop = scratch.filePath(QStringLiteral("stop")).toStdString();
    {
        std::ofstream out(batch);
        for (int i = 0; i < 300; ++i)
            out << "link add cv8c" << i << " group 8 type ifb\n";
        // An address on each, so that reading the addresses takes several
        // parts, between which the churn can disturb it.
        for (int i = 0; i < 300; ++i)
            out << "address add 10.88." << i / 250 << '.' << i % 250 + 1 << "/32 dev cv8c" << i << "\n";
    }
    Inside inside(ns);
    ASSERT_TRUE(inside.Entered());
    Form1& f = Start();
    LoopbackSender loopback;
    ASSERT_TRUE(loopback.Ok());

    // The churn runs in a shell of its own until told to stop (or, should
    // the test die, for 90 seconds at most): 300 links made at once, then
    // deleted at once, over and over.
    int rounds = 0;
    std::thread churn([&] {
        const std::string ip = "ip -n " + ns.Name();
        Shell("timeout 90 sh -c 'n=0; while [ ! -e " + stop + " ]; do " + ip + " -force -batch " + batch
              + "; " + ip + " link del group 8; n=$((n+1)); done; echo $n > " + stop + ".rounds'");
    });

    using Clock = std::chrono::steady_clock;
    const auto begin = Clock::now();
    auto next = begin;
    std::vector<std::uint64_t> received;
    int stillTicks = 0;
    int addressReads = 0;
    std::size_t boxesSeen = 0;
    Tick();
    while (Clock::now() - begin < std::chrono::seconds(60)) {
        next += std::chrono::milliseconds(500);
        std::this_thread::sleep_until(next);
        loopback.Send(10, 1000);
        Tick();
        received.push_back(Count(f.lblRecv));
        stillTicks += f.incommin->text() == QStringLiteral("0 kbps");
        for (const QString& text : Shown())
            EXPECT_FALSE(text.contains(QLatin1Char('-'))) << text.toStdString();
        // The addresses are read the same way while the links churn: a read
        // that had to start again lists each address once all the same.
        for (int read = 0; read < 20; ++read, ++addressReads) {
            std::map<std::pair<int, Ipv4Bytes>, int> listed;
            int twice = 0;
            for (const netconfig::Address& a : netconfig::ReadAddresses())
                twice += ++listed[{a.index, a.address}] == 2;
            if (twice != 0 || listed.count({1, Ipv4Bytes{127, 0, 0, 1}}) != 1) {
                ADD_FAILURE() << twice << " addresses listed twice after " << addressReads << " reads";
                break;
            }
        }
        if (backend().boxes.size() != boxesSeen) {
            ADD_FAILURE() << "a box after " << received.size()
                          << " ticks: " << backend().boxes.back().toStdString();
            boxesSeen = backend().boxes.size();
        }
    }
    std::ofstream(stop) << "stop\n";
    churn.join();
    std::ifstream(stop + ".rounds") >> rounds;

    ASSERT_GE(received.size(), 100u);
    EXPECT_GE(rounds, 1) << "the links did come and go";
    for (std::size_t i = 1; i < received.size(); ++i)
        EXPECT_GE(received[i], received[i - 1]) << "tick " << i;
    // Every five seconds, the count has moved on.
    for (std::size_t i = 10; i < received.size(); i += 10)
        EXPECT_GT(received[i], received[i - 10]) << "between ticks " << i - 10 << " and " << i;
    EXPECT_GE(received.back(), 10000u * (received.size() - 5));
    std::printf("churn: %d rounds of 300 links added and deleted, %zu ticks, %d with no growth shown, "
                "%llu bytes counted\n",
                rounds, received.size(), stillTicks, static_cast<unsigned long long>(received.back()));
}

} // namespace
