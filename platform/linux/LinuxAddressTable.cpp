#include "LinuxNetServices.h"

#include "InterfaceOrder.h"
#include "NetConfig.h"

#include <net/if.h>

#include <algorithm>
#include <cstring>
#include <tuple>

namespace {

DWORD Stored(const Ipv4Bytes& address)
{
    DWORD value;
    std::memcpy(&value, address.data(), sizeof value);
    return value;
}

} // namespace

std::vector<MIB_IPADDRROW> LinuxNetServices::ReadAddressRows()
{
    const std::vector<netconfig::Link> links = netconfig::ReadLinks();
    const auto route = netconfig::ReadDefaultRoute();
    std::vector<MIB_IPADDRROW> rows;
    // The networks met so far, by interface and mask: an address in one of
    // them is a secondary one, as the kernel makes it.
    std::vector<std::tuple<int, DWORD, DWORD>> networks;
    for (const netconfig::Address& a : netservices::InOrder(netconfig::ReadAddresses(), links, route)) {
        MIB_IPADDRROW row{};
        const Ipv4Bytes mask = netconfig::PrefixMask(a.prefixLength);
        Ipv4Bytes broadcast;
        for (std::size_t i = 0; i < broadcast.size(); ++i)
            broadcast[i] = static_cast<std::uint8_t>(a.address[i] | ~mask[i]);
        row.dwAddr = Stored(a.address);
        row.dwIndex = static_cast<DWORD>(a.index);
        row.dwMask = Stored(mask);
        row.dwBCastAddr = Stored(broadcast);
        row.dwReasmSize = 65535;
        const std::tuple<int, DWORD, DWORD> network{a.index, row.dwMask, row.dwAddr & row.dwMask};
        if (std::find(networks.begin(), networks.end(), network) == networks.end()) {
            row.wType |= MIB_IPADDR_PRIMARY;
            networks.push_back(network);
        }
        const auto link = std::find_if(links.begin(), links.end(),
                                       [&](const netconfig::Link& l) { return l.index == a.index; });
        if (link != links.end() && !(link->flags & IFF_UP))
            row.wType |= MIB_IPADDR_DISCONNECTED;
        rows.push_back(row);
    }
    return rows;
}

DWORD LinuxNetServices::GetIpAddrTable(MIB_IPADDRTABLE* pIpAddrTable, ULONG* pdwSize, BOOL bOrder)
{
    if (!pdwSize)
        return ERROR_INVALID_PARAMETER;
    // A probe always looks afresh; the fill right after it gets the same
    // rows, so that it matches the size the probe asked for.
    const bool probe = !pIpAddrTable;
    if (probe || !addressRowsFromProbe_)
        addressRows_ = ReadAddressRows();
    addressRowsFromProbe_ = false;

    const std::size_t needed = offsetof(MIB_IPADDRTABLE, table) + addressRows_.size() * sizeof(MIB_IPADDRROW);
    if (probe || *pdwSize < needed) {
        *pdwSize = static_cast<ULONG>(needed);
        addressRowsFromProbe_ = true;
        return ERROR_INSUFFICIENT_BUFFER;
    }
    std::vector<MIB_IPADDRROW> rows = addressRows_;
    if (bOrder)
        std::stable_sort(rows.begin(), rows.end(), [](const MIB_IPADDRROW& x, const MIB_IPADDRROW& y) {
            return std::memcmp(&x.dwAddr, &y.dwAddr, sizeof x.dwAddr) < 0;
        });
    // Written byte-wise: the caller's buffer need not be aligned for them.
    const DWORD count = static_cast<DWORD>(rows.size());
    auto* bytes = reinterpret_cast<BYTE*>(pIpAddrTable);
    std::memcpy(bytes, &count, sizeof count);
    if (count)
        std::memcpy(bytes + offsetof(MIB_IPADDRTABLE, table), rows.data(),
                    rows.size() * sizeof(MIB_IPADDRROW));
    return NO_ERROR;
}
