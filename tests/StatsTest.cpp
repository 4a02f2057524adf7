/*
 * Tests CInterface rows, the CInterfaces collection and CIpHelper, which reads the interface table
 * from the ScriptedBackend and turns each row into a CInterface. A read is a size probe followed
 * by a fill. Each read sets BytesReceived and BytesSent, sums of 32-bit counters taken as signed
 * that wrap modulo 2^32. It also sets ReceivedGrowth and SentGrowth, which compare each interface
 * with the read before and use 64-bit counts when wideRows is given. A failed read gives an empty
 * collection and zero totals; only a not-supported probe raises a message box.
 */
#include "QtPrinters.h"
#include "scripted/ScriptedBackend.h"
#include "stats/CIpHelper.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>

namespace {

TEST(CInterface, NewRowHoldsZerosAndEmptyTexts)
{
    // A new row has every counter at zero, LastChange at 0.0 and every text empty.
    const CInterface row;
    for (LONG v : {row.OutputQueueLength(), row.OutgoingErrors(), row.DiscardedOutgoingPackets(),
                   row.NonunicastPacketsSent(), row.UnicastPacketsSent(), row.OctetsSent(),
                   row.UnknownProtocolPackets(), row.IncomingErrors(), row.DiscardedIncomingPackets(),
                   row.NonunicastPacketsReceived(), row.MaximumTransmissionUnit(),
                   row.UnicastPacketsReceived(), row.OctetsReceived(), row.OperationalStatus(),
                   row.AdminStatus(), row.Speed(), row.InterfaceType(), row.InterfaceIndex()})
        EXPECT_EQ(v, 0);
    EXPECT_TRUE(row.InterfaceDescription().isEmpty());
    EXPECT_TRUE(row.AdapterAddress().isEmpty());
    EXPECT_TRUE(row.InterfaceName().isEmpty());
    EXPECT_EQ(row.LastChange(), 0.0);
}

TEST(CInterface, KeepsWhatIsSetUnchecked)
{
    CInterface row;
    // Setters store values as given, with no range checks, negatives and INT_MIN included.
    row.Speed(-5);
    row.OctetsReceived(INT_MIN);
    // QStringLiteral takes its size from the literal's array, so the NUL and the b stay in the
    // string.
    row.InterfaceName(QString(QStringLiteral("a\0b")));
    EXPECT_EQ(row.Speed(), -5);
    EXPECT_EQ(row.OctetsReceived(), INT_MIN);
    EXPECT_EQ(row.InterfaceName(), QString(QStringLiteral("a\0b")));
}

TEST(CInterfaces, AddEmptiesTheCallersVariableAndKeepsOrder)
{
    CInterfaces col;
    EXPECT_EQ(col.Count(), 0);
    // An empty collection enumerates nothing: begin equals end.
    EXPECT_EQ(col.NewEnum().begin(), col.NewEnum().end());

    auto x = std::make_shared<CInterface>();
    CInterface* first = x.get();
    // Add empties the caller's pointer and returns the stored pointer; item positions start at 1.
    const auto returned = col.Add(x);
    EXPECT_FALSE(x);
    EXPECT_EQ(col.Count(), 1);
    EXPECT_EQ(returned.get(), first);
    EXPECT_EQ(col.item(1).get(), first);

    auto y = std::make_shared<CInterface>();
    CInterface* second = y.get();
    col.Add(y);
    ASSERT_EQ(col.Count(), 2);
    EXPECT_EQ(col.item(2).get(), second);
    std::vector<CInterface*> seen;
    for (const auto& e : col.NewEnum())
        seen.push_back(e.get());
    EXPECT_EQ(seen, (std::vector<CInterface*>{first, second}));

    // Removing position 1 moves the second element down to position 1.
    col.Remove(1);
    ASSERT_EQ(col.Count(), 1);
    EXPECT_EQ(col.item(1).get(), second);
}

TEST(CInterfaces, PositionOutsideTheCollectionFails)
{
    CInterfaces col;
    // Position 0, or any position past Count, throws std::out_of_range; a failed Remove leaves
    // Count unchanged.
    EXPECT_THROW(col.item(1), std::out_of_range);
    auto x = std::make_shared<CInterface>();
    col.Add(x);
    EXPECT_THROW(col.item(0), std::out_of_range);
    EXPECT_THROW(col.item(2), std::out_of_range);
    EXPECT_THROW(col.Remove(2), std::out_of_range);
    EXPECT_EQ(col.Count(), 1);
}

class Snapshot : public ::testing::Test {
protected:
    // platform is declared first, so it is built before helper and destroyed after it.
    ScriptedBackend platform;
    CIpHelper helper;
};

TEST_F(Snapshot, NewInstanceHasZeroTotalsAndReadsNothing)
{
    // Construction reads nothing from the back end, and both totals start at zero.
    EXPECT_EQ(helper.BytesReceived(), 0);
    EXPECT_EQ(helper.BytesSent(), 0);
    EXPECT_EQ(platform.ifTableCalls, 0);
}

TEST_F(Snapshot, EachRowBecomesOneObjectInTableOrder)
{
    // Row's arguments come back below as the name, the index, the octets received and the octets
    // sent.
    MIB_IFROW a = ScriptedBackend::Row(QStringLiteral("eth0"), 2, 1000, 200);
    a.dwType = IF_TYPE_ETHERNET_CSMACD;
    a.dwMtu = 1500;
    a.dwSpeed = 1000000000;
    a.dwPhysAddrLen = 6;
    const BYTE mac[] = {0x00, 0x0A, 0x1B, 0x2C, 0x3D, 0x4E};
    std::memcpy(a.bPhysAddr, mac, 6);
    a.dwAdminStatus = 1;
    a.dwOperStatus = 5;
    a.dwInUcastPkts = 11;
    a.dwInNUcastPkts = 12;
    a.dwInDiscards = 13;
    a.dwInErrors = 14;
    a.dwInUnknownProtos = 15;
    a.dwOutUcastPkts = 21;
    a.dwOutNUcastPkts = 22;
    a.dwOutDiscards = 23;
    a.dwOutErrors = 24;
    a.dwOutQLen = 25;
    a.dwLastChange = 99;
    MIB_IFROW lo = ScriptedBackend::Row(QStringLiteral("lo"), 1, 50, 50);
    lo.dwType = IF_TYPE_SOFTWARE_LOOPBACK;
    lo.dwOperStatus = 0;
    platform.rows = {a, lo};

    const auto snapshot = helper.Interfaces();
    ASSERT_EQ(snapshot->Count(), 2);
    const auto row = snapshot->item(1);
    EXPECT_EQ(row->InterfaceName(), QStringLiteral("eth0"));
    EXPECT_EQ(row->InterfaceDescription(), QStringLiteral("eth0"));
    EXPECT_EQ(row->InterfaceIndex(), 2);
    EXPECT_EQ(row->InterfaceType(), 6);
    EXPECT_EQ(row->MaximumTransmissionUnit(), 1500);
    EXPECT_EQ(row->Speed(), 1000000000);
    // Each of the six address bytes becomes two upper-case hex digits, and the pairs are joined by
    // hyphens.
    EXPECT_EQ(row->AdapterAddress(), QStringLiteral("00-0A-1B-2C-3D-4E"));
    EXPECT_EQ(row->AdminStatus(), 1);
    EXPECT_EQ(row->OperationalStatus(), 5);
    EXPECT_EQ(row->OctetsReceived(), 1000);
    EXPECT_EQ(row->UnicastPacketsReceived(), 11);
    EXPECT_EQ(row->NonunicastPacketsReceived(), 12);
    EXPECT_EQ(row->DiscardedIncomingPackets(), 13);
    EXPECT_EQ(row->IncomingErrors(), 14);
    EXPECT_EQ(row->UnknownProtocolPackets(), 15);
    EXPECT_EQ(row->OctetsSent(), 200);
    EXPECT_EQ(row->UnicastPacketsSent(), 21);
    EXPECT_EQ(row->NonunicastPacketsSent(), 22);
    EXPECT_EQ(row->DiscardedOutgoingPackets(), 23);
    EXPECT_EQ(row->OutgoingErrors(), 24);
    EXPECT_EQ(row->OutputQueueLength(), 25);
    // dwLastChange is 99 here, yet LastChange stays at its default.
    EXPECT_EQ(row->LastChange(), 0.0) << "the last change is never taken over";

    const auto second = snapshot->item(2);
    EXPECT_EQ(second->InterfaceName(), QStringLiteral("lo"));
    EXPECT_EQ(second->InterfaceType(), 24);
    EXPECT_EQ(second->OperationalStatus(), 0);
    EXPECT_TRUE(second->AdapterAddress().isEmpty()) << "no address bytes, no address text";

    // Every row counts, loopback and down interfaces alike.
    EXPECT_EQ(helper.BytesReceived(), 1050);
    EXPECT_EQ(helper.BytesSent(), 250);
}

TEST_F(Snapshot, DescriptionIsCutToItsStatedLength)
{
    MIB_IFROW row = ScriptedBackend::Row(QStringLiteral("x"), 1, 0, 0);
    std::memset(row.bDescr, 0, sizeof row.bDescr);
    std::memcpy(row.bDescr, "Intel", 5);
    // A length of 6 gives the five letters plus the NUL. A length of 3 gives the first three
    // letters. A length far above the field is capped at the 256 bytes of bDescr.
    row.dwDescrLen = 6; // counts the terminating NUL
    MIB_IFROW longer = row;
    longer.dwDescrLen = 3;
    MIB_IFROW huge = row;
    std::memset(huge.bDescr, 'z', sizeof huge.bDescr);
    huge.dwDescrLen = 0xFFFFFFF0; // far above the field
    platform.rows = {row, longer, huge};

    const auto snapshot = helper.Interfaces();
    EXPECT_EQ(snapshot->item(1)->InterfaceDescription(), QString(QStringLiteral("Intel\0")));
    EXPECT_EQ(snapshot->item(1)->InterfaceDescription().size(), 6);
    EXPECT_EQ(snapshot->item(2)->InterfaceDescription(), QStringLiteral("Int"));
    EXPECT_EQ(snapshot->item(3)->InterfaceDescription(), QString(256, QLatin1Char('z')));
}

TEST_F(Snapshot, AddressBytesAreTwoUpperCaseDigitsJoinedByHyphens)
{
    MIB_IFROW eight = ScriptedBackend::Row(QStringLiteral("a"), 1, 0, 0);
    eight.dwPhysAddrLen = 8;
    const BYTE bytes[] = {0xFF, 0x00, 0x0A, 0xA0, 0x01, 0x10, 0xBC, 0x7E};
    std::memcpy(eight.bPhysAddr, bytes, 8);
    MIB_IFROW tooLong = eight;
    // A length of 20 is capped at the 8 bytes of bPhysAddr. 0x80000000, negative when read as a
    // signed 32-bit value, gives no address at all.
    tooLong.dwPhysAddrLen = 20; // never past the 8-byte field
    MIB_IFROW negative = eight;
    negative.dwPhysAddrLen = 0x80000000;
    platform.rows = {eight, tooLong, negative};

    const auto snapshot = helper.Interfaces();
    EXPECT_EQ(snapshot->item(1)->AdapterAddress(), QStringLiteral("FF-00-0A-A0-01-10-BC-7E"));
    EXPECT_EQ(snapshot->item(2)->AdapterAddress(), QStringLiteral("FF-00-0A-A0-01-10-BC-7E"));
    EXPECT_TRUE(snapshot->item(3)->AdapterAddress().isEmpty());
}

TEST_F(Snapshot, CountersAtAndAbove2To31AreCarriedNegative)
{
    // From 0x80000000 up, counters are taken as signed: 0x80000000 becomes INT_MIN and 0xFFFFFFFF
    // becomes -1. Totals add in that form, so sent is -1 + 1 = 0.
    platform.rows = {ScriptedBackend::Row(QStringLiteral("a"), 1, 0x80000000u, 0xFFFFFFFFu),
                     ScriptedBackend::Row(QStringLiteral("b"), 2, 10, 1)};
    const auto snapshot = helper.Interfaces();
    EXPECT_EQ(snapshot->item(1)->OctetsReceived(), INT_MIN);
    EXPECT_EQ(snapshot->item(1)->OctetsSent(), -1);
    EXPECT_EQ(helper.BytesReceived(), INT_MIN + 10);
    EXPECT_EQ(helper.BytesSent(), 0) << "-1 + 1";
}

TEST_F(Snapshot, TotalsWrapModulo2To32InsteadOfOverflowing)
{
    // Received is 0x7FFFFFFF * 2 + 3 = 2^32 + 1, which wraps to 1. Sent is 3 * 0xC0000000, which
    // wraps to 0x40000000.
    platform.rows = {ScriptedBackend::Row(QStringLiteral("a"), 1, 0x7FFFFFFFu, 0xC0000000u),
                     ScriptedBackend::Row(QStringLiteral("b"), 2, 0x7FFFFFFFu, 0xC0000000u),
                     ScriptedBackend::Row(QStringLiteral("c"), 3, 3, 0xC0000000u)};
    helper.Interfaces();
    EXPECT_EQ(helper.BytesReceived(), 1);      // 2^32 + 1
    EXPECT_EQ(helper.BytesSent(), 0x40000000); // 3 * 0xC0000000 mod 2^32
}

TEST_F(Snapshot, GrowthIsThatOfEachInterfacePresentAtBothReads)
{
    auto row = [](DWORD index, DWORD in, DWORD out) {
        return ScriptedBackend::Row(QStringLiteral("if%1").arg(index), index, in, out);
    };
    platform.rows = {row(7, 0xFFFFFF00u, 100), row(3, 1000, 0x7FFFFFF0u), row(9, 50, 50)};
    helper.Interfaces();
    // At the first read there is no earlier read to compare with, so growth is zero.
    EXPECT_EQ(helper.ReceivedGrowth(), 0u) << "nothing to grow from at the first read";
    EXPECT_EQ(helper.SentGrowth(), 0u);

    // In another order; 7 wrapped, 9 went away, 12 came with counts of its own.
    platform.rows = {row(12, 0xF0000000u, 0xF0000000u), row(3, 1500, 0x80000010u), row(7, 0x100, 100)};
    helper.Interfaces();
    // Interfaces are matched by index, not by position. For 7, 0x100 - 0xFFFFFF00 wraps to 0x200.
    // For 3, 1500 - 1000 = 500 and 0x80000010 - 0x7FFFFFF0 = 0x20. Index 12 is new and adds
    // nothing; index 9 is gone.
    EXPECT_EQ(helper.ReceivedGrowth(), 0x200u + 500u);
    EXPECT_EQ(helper.SentGrowth(), 0x20u);

    // A failed read has no interface at all, so neither it nor the read
    // after it can make anything grow.
    platform.fillResult = 31;
    helper.Interfaces();
    EXPECT_EQ(helper.ReceivedGrowth(), 0u);
    platform.fillResult.reset();
    helper.Interfaces();
    EXPECT_EQ(helper.ReceivedGrowth(), 0u);
    EXPECT_EQ(helper.SentGrowth(), 0u);
}

TEST_F(Snapshot, WithSixtyFourBitCountersGrowthIsWholeAndANewLifeAddsNothing)
{
    // The 32-bit rows get counts cut to DWORD, so the 5 GiB step can only be seen whole through
    // wideRows.
    auto wide = [&](std::vector<MIB_IF_ROW2> rows) {
        platform.rows.clear();
        for (const MIB_IF_ROW2& r : rows)
            platform.rows.push_back(ScriptedBackend::Row(QStringLiteral("if%1").arg(r.InterfaceIndex),
                                                         r.InterfaceIndex, static_cast<DWORD>(r.InOctets),
                                                         static_cast<DWORD>(r.OutOctets)));
        platform.wideRows = rows;
    };
    constexpr ULONG64 FiveGiB = 5ull << 30;
    wide({{1, 2, 1000, 2000}, {2, 5, 3070568, 3070568}});
    helper.Interfaces();
    // 5 GiB in through eth0; veth0 made again under its index, a new life.
    wide({{1, 2, 1000 + FiveGiB + 100, 2010}, {3, 5, 500, 176}});
    helper.Interfaces();
    EXPECT_EQ(helper.ReceivedGrowth(), FiveGiB + 100);
    EXPECT_EQ(helper.SentGrowth(), 10u);
    // eth0's driver starts its counters again: it counts from its new zero.
    wide({{1, 2, 300, 40}, {3, 5, 600, 176}});
    helper.Interfaces();
    EXPECT_EQ(helper.ReceivedGrowth(), 300u + 100u);
    EXPECT_EQ(helper.SentGrowth(), 40u);
}

TEST_F(Snapshot, EmptyTableGivesEmptySnapshot)
{
    // An empty table is a successful read: an empty collection, zero totals and no message box.
    const auto snapshot = helper.Interfaces();
    EXPECT_EQ(snapshot->Count(), 0);
    EXPECT_EQ(helper.BytesReceived(), 0);
    EXPECT_EQ(helper.BytesSent(), 0);
    EXPECT_TRUE(platform.boxes.empty());
}

TEST_F(Snapshot, EveryReadIsANewCollectionAndOldOnesStay)
{
    platform.rows = {ScriptedBackend::Row(QStringLiteral("a"), 1, 10, 20)};
    const auto first = helper.Interfaces();
    platform.rows = {ScriptedBackend::Row(QStringLiteral("a"), 1, 30, 40),
                     ScriptedBackend::Row(QStringLiteral("b"), 2, 1, 1)};
    const auto second = helper.Interfaces();
    EXPECT_NE(first.get(), second.get());
    ASSERT_EQ(first->Count(), 1);
    EXPECT_EQ(first->item(1)->OctetsReceived(), 10);
    EXPECT_EQ(second->Count(), 2);
    // Each read builds new row objects; the earlier collection keeps its own. The totals are from
    // the latest read only: 30 + 1 and 40 + 1.
    EXPECT_NE(first->item(1).get(), second->item(1).get());
    EXPECT_EQ(helper.BytesReceived(), 31);
    EXPECT_EQ(helper.BytesSent(), 41);
    EXPECT_EQ(platform.ifTableCalls, 4) << "a probe and a fill per read";
}

TEST_F(Snapshot, SetterReplacesSnapshotButKeepsTotals)
{
    platform.rows = {ScriptedBackend::Row(QStringLiteral("a"), 1, 10, 20)};
    helper.Interfaces();
    const int calls = platform.ifTableCalls;
    // Setting a snapshot makes no back-end call and leaves the totals from the last read.
    helper.Interfaces(std::make_shared<CInterfaces>());
    EXPECT_EQ(helper.BytesReceived(), 10);
    EXPECT_EQ(helper.BytesSent(), 20);
    EXPECT_EQ(platform.ifTableCalls, calls);
}

TEST_F(Snapshot, NotSupportedShowsTheMessageOnEveryRead)
{
    platform.rows = {ScriptedBackend::Row(QStringLiteral("a"), 1, 10, 20)};
    helper.Interfaces();
    // ERROR_NOT_SUPPORTED from the probe shows the box on every read and skips the fill. That
    // makes 2 calls for the first read and 1 for each refusal.
    platform.probeResult = ERROR_NOT_SUPPORTED;
    for (int read = 1; read <= 3; ++read) {
        const auto snapshot = helper.Interfaces();
        EXPECT_EQ(snapshot->Count(), 0);
        EXPECT_EQ(helper.BytesReceived(), 0);
        EXPECT_EQ(helper.BytesSent(), 0);
        ASSERT_EQ(platform.boxes.size(), static_cast<std::size_t>(read));
    }
    EXPECT_EQ(platform.boxes[0].text, QStringLiteral("Not supported by this system."));
    EXPECT_EQ(platform.boxes[0].caption, QStringLiteral("Corvane"));
    EXPECT_EQ(platform.boxes[0].type, MB_OK);
    EXPECT_EQ(platform.ifTableCalls, 2 + 3) << "no fill after the refusal";
}

TEST_F(Snapshot, FailedFillResetsTotalsWithoutMessage)
{
    platform.rows = {ScriptedBackend::Row(QStringLiteral("a"), 1, 10, 20)};
    helper.Interfaces();
    ASSERT_EQ(helper.BytesReceived(), 10);
    // A failed fill zeroes the totals from the read before and shows no box.
    platform.fillResult = 31;
    const auto snapshot = helper.Interfaces();
    EXPECT_EQ(snapshot->Count(), 0);
    EXPECT_EQ(helper.BytesReceived(), 0);
    EXPECT_EQ(helper.BytesSent(), 0);
    EXPECT_TRUE(platform.boxes.empty());
}

TEST_F(Snapshot, TableThatGrowsBetweenProbeAndFillGivesEmptySnapshot)
{
    platform.rows = {ScriptedBackend::Row(QStringLiteral("a"), 1, 10, 20)};
    // The rows added between probe and fill no longer fit the probed size, so this read gives an
    // empty collection and does not retry.
    platform.growBetweenCalls = {ScriptedBackend::Row(QStringLiteral("b"), 2, 5, 5)};
    const auto snapshot = helper.Interfaces();
    EXPECT_EQ(snapshot->Count(), 0);
    EXPECT_EQ(helper.BytesReceived(), 0);
    EXPECT_TRUE(platform.boxes.empty());
    // The next read sees the grown table whole.
    EXPECT_EQ(helper.Interfaces()->Count(), 2);
    EXPECT_EQ(helper.BytesReceived(), 15);
}

TEST_F(Snapshot, ProbeFailingWithoutASizeLeavesNothingToFill)
{
    platform.rows = {ScriptedBackend::Row(QStringLiteral("a"), 1, 10, 20)};
    platform.probeResult = 31;
    // With no size reported, the fill is never tried: one back-end call in all.
    platform.probeReportsSize = false;
    const auto snapshot = helper.Interfaces();
    EXPECT_EQ(snapshot->Count(), 0);
    EXPECT_EQ(helper.BytesReceived(), 0);
    EXPECT_TRUE(platform.boxes.empty());
    EXPECT_EQ(platform.ifTableCalls, 1);
}

// A back end whose fill claims more rows than the buffer it was given holds.
class LyingBackend : public ScriptedBackend {
public:
    // Sets dwNumEntries to 1000 only after a successful fill into a real table, leaving the probe
    // untouched.
    DWORD GetIfTable(MIB_IFTABLE* table, ULONG* size, BOOL order) override
    {
        const DWORD result = ScriptedBackend::GetIfTable(table, size, order);
        if (table && result == NO_ERROR)
            table->dwNumEntries = 1000;
        return result;
    }
};

TEST(SnapshotBounds, RowCountBeyondTheBufferIsNotRead)
{
    LyingBackend platform;
    platform.rows = {ScriptedBackend::Row(QStringLiteral("a"), 1, 10, 20)};
    CIpHelper helper;
    // Only the one row that fits the buffer is read, although the fill claims 1000.
    EXPECT_EQ(helper.Interfaces()->Count(), 1);
    EXPECT_EQ(helper.BytesReceived(), 10);
}

} // namespace
