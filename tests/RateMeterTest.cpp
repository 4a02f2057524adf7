/*
 * Tests `RateMeter`, the sampler behind the rate labels: how `RateText` formats a byte count as
 * thousands in the current locale, and the per-tick increases written to the main window's
 * `incommin`/`outgoin` and the bar's `ib`/`ob`. Totals come from the scripted platform, set
 * through `SetTotals` or by editing its 32-bit rows and optional wide rows between ticks. The
 * first tick has no earlier reading and shows zero; each later tick shows the increase since the
 * one before. The locale is set to en_US around every test so the decimal separator is known.
 */
#include "Fixture.h"
#include "ui/NumberText.h"

#include <QLocale>

namespace {

class RateMeterTest : public MonitorTest {
protected:
    void SetUp() override
    {
        QLocale::setDefault(QLocale(QStringLiteral("en_US")));
        ReloadUserLocale();
    }
    void TearDown() override
    {
        // The base teardown runs first. The reset afterwards means a test that switched to de_DE
        // leaves en_US for the next test.
        MonitorTest::TearDown();
        QLocale::setDefault(QLocale(QStringLiteral("en_US")));
        ReloadUserLocale();
    }
    void Tick() { ig().Timer1->Tick(); }
    // The four rate labels, main window's first.
    QStringList Rates()
    {
        Form1& f = Form1::Instance();
        Form2& bar = Form2::Instance();
        return {f.incommin->text(), f.outgoin->text(), bar.ib->text(), bar.ob->text()};
    }
};

TEST_F(RateMeterTest, RateTextIsTheIncreaseInThousands)
{
    // 1536 bytes over 1000 gives 1.536. Trailing zeros are dropped, so 500 gives 0.5 and 1000
    // gives 1. The largest 32-bit count keeps all three decimals.
    EXPECT_EQ(RateMeter::RateText(1536), QStringLiteral("1.536 kbps"));
    EXPECT_EQ(RateMeter::RateText(500), QStringLiteral("0.5 kbps"));
    EXPECT_EQ(RateMeter::RateText(1000), QStringLiteral("1 kbps"));
    EXPECT_EQ(RateMeter::RateText(0), QStringLiteral("0 kbps"));
    EXPECT_EQ(RateMeter::RateText(4294967295u), QStringLiteral("4294967.295 kbps"));
    // Under de_DE the separator becomes a comma.
    QLocale::setDefault(QLocale(QStringLiteral("de_DE")));
    ReloadUserLocale();
    EXPECT_EQ(RateMeter::RateText(1536), QStringLiteral("1,536 kbps"));
    EXPECT_EQ(RateMeter::RateText(250), QStringLiteral("0,25 kbps"));
    EXPECT_EQ(RateMeter::RateText(3000), QStringLiteral("3 kbps"));
}

TEST_F(RateMeterTest, StartsWithTheStartUpAndItsOwnSnapshot)
{
    SetTotals(5120, 2048);
    Form1& f = Start();
    RateMeter& meter = ig();
    ASSERT_TRUE(meter.IpHelper);
    // The meter holds its own helper, separate from the main window's. Its received count reads 0
    // at start although the totals are 5120.
    EXPECT_NE(meter.IpHelper.get(), f.IpHelper.get());
    EXPECT_EQ(meter.windowTitle(), QStringLiteral("I&G"));
    EXPECT_EQ(meter.Timer1->Interval(), 500);
    EXPECT_TRUE(meter.Timer1->Enabled());
    EXPECT_FALSE(meter.isVisible());
    EXPECT_EQ(meter.IpHelper->BytesReceived(), 0);
}

TEST_F(RateMeterTest, FirstTickHasNoPreviousReadingAndShowsZero)
{
    // Several GB moved before the start, in the 32-bit rows and in full.
    platform.rows = {ScriptedBackend::Row(QStringLiteral("eth0"), 2, 0xF0000000u, 0x30000000u),
                     ScriptedBackend::Row(QStringLiteral("wlan0"), 3, 0xE0000000u, 0x50000000u)};
    // The increase is taken from the wide rows: adding 5120 and 2048 to them gives 5.12 and 2.048
    // kbps.
    platform.wideRows = {{{7, 2, 0x1F0000000u, 0x30000000u}, {8, 3, 0x2E0000000u, 0x150000000u}}};
    Start();
    EXPECT_EQ(Form2::IfLoaded(), nullptr);
    Tick();
    EXPECT_EQ(Rates(), QStringList({"0 kbps", "0 kbps", "0 kbps", "0 kbps"}));
    ASSERT_NE(Form2::IfLoaded(), nullptr) << "the first tick creates the bar";
    EXPECT_FALSE(Form2::Instance().isVisible()) << "and leaves it hidden";
    // The sampler writes only its four rate labels and leaves `lblRecv` alone.
    EXPECT_TRUE(Form1::Instance().lblRecv->text().isEmpty()) << "the sampler's labels are its own";

    (*platform.wideRows)[0].InOctets += 5120;
    (*platform.wideRows)[1].OutOctets += 2048;
    Tick();
    EXPECT_EQ(Rates(), QStringList({"5.12 kbps", "2.048 kbps", "5.12 kbps", "2.048 kbps"}));
}

TEST_F(RateMeterTest, LaterTicksShowTheIncreasePerTick)
{
    SetTotals(100000, 50000);
    Start();
    Tick();
    Tick();
    EXPECT_EQ(Rates(), QStringList({"0 kbps", "0 kbps", "0 kbps", "0 kbps"}));
    // 101536 − 100000 = 1536 gives 1.536 kbps, and 50500 − 50000 = 500 gives 0.5 kbps.
    SetTotals(101536, 50500);
    Tick();
    EXPECT_EQ(Rates(), QStringList({"1.536 kbps", "0.5 kbps", "1.536 kbps", "0.5 kbps"}));
    // Received is unchanged, so it reads 0. Sent rose by 53500 − 50500 = 3000, which reads 3 kbps.
    SetTotals(101536, 53500);
    Tick();
    EXPECT_EQ(Rates(), QStringList({"0 kbps", "3 kbps", "0 kbps", "3 kbps"}));
}

TEST_F(RateMeterTest, RatesAreWhatTheInterfacesMovedNeverBelowZero)
{
    platform.rows = {ScriptedBackend::Row(QStringLiteral("eth0"), 2, 0x7FFFFC00u, 0xFFFFFF00u),
                     ScriptedBackend::Row(QStringLiteral("veth0"), 5, 3000000, 10238867)};
    Start();
    Tick();
    // eth0 passes 2^31 receiving and wraps sending.
    platform.rows[0].dwInOctets = 0x80000400u;
    platform.rows[0].dwOutOctets = 0x100u;
    Tick();
    // Received went from 0x7FFFFC00 to 0x80000400, up 0x800 = 2048. Sent wrapped from 0xFFFFFF00
    // to 0x100, which counts 0x100 + 0x100 = 512.
    EXPECT_EQ(Rates(), QStringList({"2.048 kbps", "0.512 kbps", "2.048 kbps", "0.512 kbps"}));

    // veth0 goes away, then comes back with other counts (moved in from
    // elsewhere), while eth0 moves 1500 bytes each way.
    platform.rows.pop_back();
    // With veth0 gone the totals drop, yet every rate reads 0 and never a negative value.
    Tick();
    EXPECT_EQ(Rates(), QStringList({"0 kbps", "0 kbps", "0 kbps", "0 kbps"}));
    platform.rows.push_back(ScriptedBackend::Row(QStringLiteral("veth0"), 6, 81910938, 1));
    platform.rows[0].dwInOctets += 1500;
    platform.rows[0].dwOutOctets += 1500;
    // veth0 returns under another index with other counts. Only eth0's 1500 bytes each way are
    // counted.
    Tick();
    EXPECT_EQ(Rates(), QStringList({"1.5 kbps", "1.5 kbps", "1.5 kbps", "1.5 kbps"}));
}

TEST_F(RateMeterTest, ZeroTotalReadsAsZero)
{
    SetTotals(0, 0);
    Start();
    Tick();
    // From a total of 0 to 3000, the rate reads 3 kbps.
    SetTotals(3000, 0);
    Tick();
    EXPECT_EQ(Rates(), QStringList({"3 kbps", "0 kbps", "3 kbps", "0 kbps"}));
    platform.fillResult = 31; // a failed read: no interface, totals of 0
    Tick();
    EXPECT_EQ(Rates(), QStringList({"0 kbps", "0 kbps", "0 kbps", "0 kbps"}));
}

} // namespace
