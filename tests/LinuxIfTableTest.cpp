// The interface table as the Linux back end reads it from this machine,
// checked against what the kernel shows elsewhere: /proc/net/dev, sysfs and
// the interface names themselves.
#include "LinuxIfTable.h"

#include <net/if.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace iftabletest;

// Returns the first line of the sysfs attribute, or nullopt when the file is missing or yields no
// line.
std::optional<std::string> ReadSys(const std::string& name, const char* attribute)
{
    std::ifstream in("/sys/class/net/" + name + "/" + attribute);
    std::string value;
    if (!in || !std::getline(in, value))
        return std::nullopt;
    return value;
}

// sysfs may belong to another network namespace than ours; it speaks of our
// interface only when it knows it under the same index.
bool SysfsDescribes(const MIB_IFROW& row)
{
    // Reads the row's index as sysfs knows it under the row's name, in decimal. A missing file or
    // a different index means sysfs is looking at another namespace's interface.
    const auto index = ReadSys(Name(row), "ifindex");
    return index && std::strtoul(index->c_str(), nullptr, 10) == row.dwIndex;
}

// Builds lowercase two-digit hex bytes joined by colons, the form sysfs uses for address, e.g.
// 02:00:00:00:0a:01. The length is clamped to the array's size.
std::string HexAddress(const MIB_IFROW& row)
{
    std::string text;
    char part[4];
    for (DWORD i = 0; i < std::min<DWORD>(row.dwPhysAddrLen, MAXLEN_PHYSADDR); ++i) {
        // part has room for ":xx" and its terminator. Only the first byte goes without a colon.
        std::snprintf(part, sizeof part, i ? ":%02x" : "%02x", row.bPhysAddr[i]);
        text += part;
    }
    return text;
}
// --- The size protocol ------------------------------------------------------

TEST(LinuxIfTableSize, ProbeWithoutBufferAsksForEveryRow)
{
    // /proc/net/dev lists every interface of this namespace, so its size is the number of rows the
    // table should hold.
    const std::size_t interfaces = ReadProcNetDev().size();
    ASSERT_GT(interfaces, 0u);

    ULONG size = 0;
    EXPECT_EQ(GetIfTable(nullptr, &size, FALSE), ERROR_INSUFFICIENT_BUFFER);
    // The asked-for size is a fixed 4 bytes plus a fixed 860 bytes for each interface.
    EXPECT_EQ(size, 4 + interfaces * 860);

    // No buffer is no buffer, whatever size comes with it.
    ULONG large = 1 << 20;
    // With a null buffer, even a large offered size must be refused, and size must be overwritten
    // with the real need.
    EXPECT_EQ(GetIfTable(nullptr, &large, FALSE), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(large, 4 + interfaces * 860);
}

TEST(LinuxIfTableSize, TooSmallBufferIsRefusedUntouched)
{
    ULONG needed = 0;
    ASSERT_EQ(GetIfTable(nullptr, &needed, FALSE), ERROR_INSUFFICIENT_BUFFER);
    // At least one row must fit, or the cases below would offer nothing smaller.
    ASSERT_GE(needed, 4u + 860u);

    // Every byte is set to the same pattern so that any write by a refused call shows up as a
    // changed byte.
    std::vector<unsigned char> buffer(needed, 0xAB);
    // The cases are one byte short, room for the count only, and nothing at all. Each of them must
    // be refused.
    for (ULONG offered : {needed - 1, ULONG{4}, ULONG{0}}) {
        ULONG size = offered;
        EXPECT_EQ(GetIfTable(reinterpret_cast<MIB_IFTABLE*>(buffer.data()), &size, FALSE),
                  ERROR_INSUFFICIENT_BUFFER)
            << "offered " << offered;
        // A refused call still reports the full size it needs, whatever was offered.
        EXPECT_EQ(size, needed) << "offered " << offered;
        EXPECT_TRUE(std::all_of(buffer.begin(), buffer.end(), [](unsigned char b) { return b == 0xAB; }))
            << "offered " << offered;
    }
}

TEST(LinuxIfTableSize, RightSizeFillsEveryRow)
{
    const std::size_t interfaces = ReadProcNetDev().size();
    ULONG needed = 0;
    ASSERT_EQ(GetIfTable(nullptr, &needed, FALSE), ERROR_INSUFFICIENT_BUFFER);
    std::vector<unsigned char> buffer(needed);
    ULONG size = needed;
    // size equal to what the probe asked for must be enough, and the filled count must match
    // /proc.
    ASSERT_EQ(GetIfTable(reinterpret_cast<MIB_IFTABLE*>(buffer.data()), &size, FALSE), NO_ERROR);
    DWORD count = 0;
    std::memcpy(&count, buffer.data(), sizeof count);
    EXPECT_EQ(count, interfaces);
    EXPECT_EQ(needed, 4 + count * 860);

    // A larger buffer than needed is as good.
    std::vector<unsigned char> roomy(needed + 860);
    size = static_cast<ULONG>(roomy.size());
    ASSERT_EQ(GetIfTable(reinterpret_cast<MIB_IFTABLE*>(roomy.data()), &size, FALSE), NO_ERROR);
    std::memcpy(&count, roomy.data(), sizeof count);
    EXPECT_EQ(count, interfaces);
}

TEST(LinuxIfTableSize, OrderedTableIsSortedByIndex)
{
    // TRUE asks for the table sorted by index.
    const auto rows = ReadTable(TRUE);
    ASSERT_FALSE(rows.empty());
    // A strict less-than also rules out two rows sharing an index.
    for (std::size_t i = 1; i < rows.size(); ++i)
        EXPECT_LT(rows[i - 1].dwIndex, rows[i].dwIndex);
}

// --- The rows against the kernel's other views -------------------------------

TEST(LinuxIfTableRows, NamesAndIndexesAreTheKernels)
{
    const auto rows = ReadTable();
    const auto proc = ReadProcNetDev();
    std::set<std::string> names;
    std::set<DWORD> indexes;
    for (const auto& row : rows) {
        const std::string name = Name(row);
        // Each name must end with a NUL inside its array, not run to the end.
        EXPECT_TRUE(std::find(std::begin(row.wszName), std::end(row.wszName), u'\0')
                    != std::end(row.wszName));
        EXPECT_TRUE(names.insert(name).second) << "twice: " << name;
        EXPECT_TRUE(indexes.insert(row.dwIndex).second) << "index twice: " << row.dwIndex;
        // The row's index must be the one the kernel gives for the row's name.
        EXPECT_EQ(row.dwIndex, if_nametoindex(name.c_str())) << name;
    }
    std::set<std::string> procNames;
    for (const auto& [name, counters] : proc)
        procNames.insert(name);
    // The table and /proc/net/dev must name the same set of interfaces, with none missing and none
    // extra.
    EXPECT_EQ(names, procNames);
}

TEST(LinuxIfTableRows, OctetCountersMatchProcNetDev)
{
    // Traffic goes on between the reads: a row must lie between /proc read
    // before and after it. A change in the set of interfaces is tried again.
    std::string failure = "never compared";
    // Up to ten tries, since interfaces may come or go between the three reads. failure keeps the
    // last reason, for the final message.
    for (int attempt = 0; attempt < 10; ++attempt) {
        const auto before = ReadProcNetDev();
        const auto rows = ReadTable();
        const auto after = ReadProcNetDev();
        // A change in the number of interfaces makes this round's comparison meaningless, so it is
        // tried again.
        if (before.size() != after.size() || rows.size() != before.size()) {
            failure = "the set of interfaces changed";
            continue;
        }
        std::uint32_t rxBefore = 0, rxAfter = 0, txBefore = 0, txAfter = 0;
        DWORD rxRows = 0, txRows = 0;
        failure.clear();
        for (const auto& row : rows) {
            const std::string name = Name(row);
            const auto b = before.find(name);
            const auto a = after.find(name);
            if (b == before.end() || a == after.end()) {
                failure = "no /proc line for " + name;
                break;
            }
            // The row must lie between the two /proc readings, measured from before and allowing
            // for wrap. For example, before 0xFFFFFF00, after 0x100 and row 0x10 give distances
            // 0x110 and 0x200, so the row passes.
            if (Forward(Low32(b->second.rx), row.dwInOctets)
                    > Forward(Low32(b->second.rx), Low32(a->second.rx))
                || Forward(Low32(b->second.tx), row.dwOutOctets)
                       > Forward(Low32(b->second.tx), Low32(a->second.tx))) {
                failure = name + ": in " + std::to_string(row.dwInOctets) + " out "
                          + std::to_string(row.dwOutOctets) + " outside /proc's "
                          + std::to_string(b->second.rx) + ".." + std::to_string(a->second.rx) + " / "
                          + std::to_string(b->second.tx) + ".." + std::to_string(a->second.tx);
                break;
            }
            // The sums are kept in 32 bits and wrap like the counters themselves; they are
            // compared with Forward below, the same way the single rows are.
            rxBefore += Low32(b->second.rx);
            rxAfter += Low32(a->second.rx);
            txBefore += Low32(b->second.tx);
            txAfter += Low32(a->second.tx);
            rxRows += row.dwInOctets;
            txRows += row.dwOutOctets;
        }
        if (failure.empty()) {
            EXPECT_LE(Forward(rxBefore, rxRows), Forward(rxBefore, rxAfter));
            EXPECT_LE(Forward(txBefore, txRows), Forward(txBefore, txAfter));
            return;
        }
    }
    FAIL() << failure;
}

TEST(LinuxIfTableRows, LoopbackIsUpAndOperational)
{
    const auto rows = ReadTable();
    const auto lo = FindRow(rows, "lo");
    ASSERT_TRUE(lo) << "no loopback row";
    EXPECT_EQ(lo->dwType, IF_TYPE_SOFTWARE_LOOPBACK);
    EXPECT_EQ(lo->dwAdminStatus, MIB_IF_ADMIN_STATUS_UP);
    EXPECT_EQ(lo->dwOperStatus, MIB_IF_OPER_STATUS_OPERATIONAL);
    EXPECT_EQ(lo->dwIndex, if_nametoindex("lo"));
    // Loopback is expected to report zero for these three fields.
    EXPECT_EQ(lo->dwOutNUcastPkts, 0u);
    EXPECT_EQ(lo->dwOutQLen, 0u);
    EXPECT_EQ(lo->dwLastChange, 0u);
}

TEST(LinuxIfTableRows, DescriptionIsNamedAndPadded)
{
    for (const auto& row : ReadTable()) {
        const std::string name = Name(row);
        // Every description must have a non-empty length that leaves at least one byte of the
        // array unused.
        ASSERT_GT(row.dwDescrLen, 0u) << name;
        ASSERT_LT(row.dwDescrLen, static_cast<DWORD>(MAXLEN_IFDESCR)) << name;
        // The text must end exactly at dwDescrLen, and every byte after it must be zero.
        EXPECT_EQ(std::strlen(reinterpret_cast<const char*>(row.bDescr)), row.dwDescrLen) << name;
        EXPECT_TRUE(std::all_of(row.bDescr + row.dwDescrLen, row.bDescr + MAXLEN_IFDESCR, [](BYTE b) {
            return b == 0;
        })) << name;
    }
}

TEST(LinuxIfTableRows, MtuMatchesSysfs)
{
    // Counts the rows actually checked, so that a machine whose sysfs shows none of them skips the
    // test instead of passing it empty.
    int compared = 0;
    for (const auto& row : ReadTable()) {
        if (!SysfsDescribes(row))
            continue;
        const auto mtu = ReadSys(Name(row), "mtu");
        ASSERT_TRUE(mtu) << Name(row);
        EXPECT_EQ(row.dwMtu, std::strtoul(mtu->c_str(), nullptr, 10)) << Name(row);
        ++compared;
    }
    if (!compared)
        GTEST_SKIP() << "sysfs shows none of this namespace's interfaces";
}

TEST(LinuxIfTableRows, EthernetAddressMatchesSysfs)
{
    int compared = 0;
    for (const auto& row : ReadTable()) {
        // Only Ethernet and wireless rows are compared here; other types are skipped.
        if ((row.dwType != IF_TYPE_ETHERNET_CSMACD && row.dwType != IF_TYPE_IEEE80211)
            || !SysfsDescribes(row))
            continue;
        const auto address = ReadSys(Name(row), "address");
        const auto length = ReadSys(Name(row), "addr_len");
        ASSERT_TRUE(address && length) << Name(row);
        // The address length must match sysfs's addr_len, and the hex form must match its address
        // text.
        EXPECT_EQ(row.dwPhysAddrLen, std::strtoul(length->c_str(), nullptr, 10)) << Name(row);
        EXPECT_EQ(HexAddress(row), *address) << Name(row);
        ++compared;
    }
    if (!compared)
        GTEST_SKIP() << "no ethernet interface that sysfs shows";
}

TEST(LinuxIfTableRows, SpeedMatchesSysfs)
{
    int compared = 0;
    for (const auto& row : ReadTable()) {
        if (!SysfsDescribes(row))
            continue;
        // sysfs tells the speed of running interfaces only, -1 when unknown.
        const auto speed = ReadSys(Name(row), "speed");
        if (!speed)
            continue;
        const long long mbps = std::strtoll(speed->c_str(), nullptr, 10);
        // Mbps becomes bits per second, clamped at 0xFFFFFFFF; zero or -1 gives 0. For example,
        // 1000 Mbps gives 1000000000, while 10000 Mbps gives 10^10, which is clamped.
        const DWORD expected =
            mbps <= 0 ? 0 : static_cast<DWORD>(std::min<long long>(mbps * 1000000LL, 0xFFFFFFFFLL));
        EXPECT_EQ(row.dwSpeed, expected) << Name(row) << " at " << *speed;
        ++compared;
    }
    if (!compared)
        GTEST_SKIP() << "no interface whose speed sysfs tells";
}
} // namespace
