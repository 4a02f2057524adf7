// The interface table of a network namespace of the test's own, as
// interfaces come into it, change and go.
#include "LinuxCounts.h"
#include "LinuxIfTable.h"
#include "LinuxNamespaces.h"

#include <net/if.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#include <vector>

namespace {

using namespace countstest;
using namespace iftabletest;

// Reads the table until `ready` holds of it, for at most a few seconds: the
// kernel settles an interface's operational state a moment after the change.
template <typename Pred>
std::vector<MIB_IFROW> ReadUntil(Pred ready)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (;;) {
        auto rows = ReadTable();
        if (ready(rows) || std::chrono::steady_clock::now() > deadline)
            return rows;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

TEST(LinuxIfTableNamespace, InterfacesComeChangeAndGo)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "making a network namespace needs root";
    Namespace ns("iftable");
    if (!ns.Made())
        GTEST_SKIP() << "could not make a network namespace";

    // A thread's network namespace is its own: this one moves into the
    // scratch namespace and reads it through a back end that opens its
    // sockets there, while the rest of the process stays where it is.
    std::thread inside([&] {
        Inside there(ns);
        ASSERT_TRUE(there.Entered());
        QuietLinuxBackend backend;

        // A new namespace has nothing but its loopback, and that down.
        auto rows = ReadTable();
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(Name(rows[0]), "lo");
        EXPECT_EQ(rows[0].dwType, IF_TYPE_SOFTWARE_LOOPBACK);
        EXPECT_EQ(rows[0].dwAdminStatus, MIB_IF_ADMIN_STATUS_DOWN);
        EXPECT_EQ(rows[0].dwOperStatus, MIB_IF_OPER_STATUS_NON_OPERATIONAL);

        ASSERT_TRUE(ns.Ip("link add cvtest0 type ifb"));
        rows = ReadTable();
        ASSERT_EQ(rows.size(), 2u);
        auto row = FindRow(rows, "cvtest0");
        ASSERT_TRUE(row);
        EXPECT_EQ(row->dwIndex, if_nametoindex("cvtest0"));
        EXPECT_EQ(row->dwType, IF_TYPE_ETHERNET_CSMACD);
        EXPECT_EQ(row->dwMtu, 1500u);
        EXPECT_EQ(row->dwPhysAddrLen, 6u);
        EXPECT_EQ(row->dwAdminStatus, MIB_IF_ADMIN_STATUS_DOWN);
        EXPECT_EQ(row->dwOperStatus, MIB_IF_OPER_STATUS_NON_OPERATIONAL);
        EXPECT_EQ(row->dwSpeed, 0u);
        EXPECT_EQ(Description(*row), "ifb");
        const DWORD index = row->dwIndex;

        // Changes that keep the index are known only from the kernel's word.
        ASSERT_TRUE(ns.Ip("link set cvtest0 mtu 1400"));
        ASSERT_TRUE(ns.Ip("link set cvtest0 name cvtest1"));
        ASSERT_TRUE(ns.Ip("link set cvtest1 up"));
        ASSERT_TRUE(ns.Ip("link set lo up"));
        rows = ReadUntil([](const std::vector<MIB_IFROW>& r) {
            const auto it = FindRow(r, "cvtest1");
            const auto lo = FindRow(r, "lo");
            return it && it->dwOperStatus == MIB_IF_OPER_STATUS_OPERATIONAL && lo
                   && lo->dwOperStatus == MIB_IF_OPER_STATUS_OPERATIONAL;
        });
        EXPECT_FALSE(FindRow(rows, "cvtest0"));
        row = FindRow(rows, "cvtest1");
        ASSERT_TRUE(row);
        EXPECT_EQ(row->dwIndex, index);
        EXPECT_EQ(row->dwMtu, 1400u);
        EXPECT_EQ(row->dwAdminStatus, MIB_IF_ADMIN_STATUS_UP);
        EXPECT_EQ(row->dwOperStatus, MIB_IF_OPER_STATUS_OPERATIONAL);
        const auto lo = FindRow(rows, "lo");
        ASSERT_TRUE(lo);
        EXPECT_EQ(lo->dwAdminStatus, MIB_IF_ADMIN_STATUS_UP);
        EXPECT_EQ(lo->dwOperStatus, MIB_IF_OPER_STATUS_OPERATIONAL);

        ASSERT_TRUE(ns.Ip("link del cvtest1"));
        rows = ReadTable();
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(Name(rows[0]), "lo");
    });
    inside.join();
}

} // namespace
