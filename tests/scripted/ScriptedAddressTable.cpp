/*
 * Answers GetIpAddrTable from addressRows in two steps, a size probe with a null table and then a
 * fill. The result of either step and the row count written can each be overridden.
 */
#include "ScriptedBackend.h"

#include <QStringList>

#include <cstring>

namespace {

// A dotted address as the table stores it, its bytes in the order written;
// anything else is 0.0.0.0.
DWORD Stored(const QString& text)
{
    BYTE bytes[4] = {};
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() == 4)
        for (int i = 0; i < 4; ++i)
            bytes[i] = static_cast<BYTE>(parts[i].toUInt());
    DWORD value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

} // namespace

DWORD ScriptedBackend::GetIpAddrTable(MIB_IPADDRTABLE* pIpAddrTable, ULONG* pdwSize, BOOL)
{
    log << QStringLiteral("GetIpAddrTable");
    if (!pdwSize)
        return ERROR_INVALID_PARAMETER;
    const std::size_t needed = offsetof(MIB_IPADDRTABLE, table) + addressRows.size() * sizeof(MIB_IPADDRROW);
    if (!pIpAddrTable && addressProbeResult)
        return *addressProbeResult;
    // A probe, or a buffer smaller than the header plus all rows, gets the needed size back.
    if (!pIpAddrTable || *pdwSize < needed) {
        *pdwSize = static_cast<ULONG>(needed);
        return ERROR_INSUFFICIENT_BUFFER;
    }
    if (addressFillResult)
        return *addressFillResult;
    auto* bytes = reinterpret_cast<BYTE*>(pIpAddrTable);
    // An overridden count is written as it is while only addressRows are copied, so the count may
    // exceed the rows present.
    const DWORD count = addressCount ? *addressCount : static_cast<DWORD>(addressRows.size());
    std::memcpy(bytes, &count, sizeof count);
    for (std::size_t i = 0; i < addressRows.size(); ++i) {
        MIB_IPADDRROW row{};
        row.dwAddr = Stored(addressRows[i].address);
        row.dwIndex = addressRows[i].index;
        row.dwMask = Stored(addressRows[i].mask);
        row.dwBCastAddr = row.dwAddr | ~row.dwMask;
        row.dwReasmSize = 65535;
        row.wType = addressRows[i].type;
        std::memcpy(bytes + offsetof(MIB_IPADDRTABLE, table) + i * sizeof row, &row, sizeof row);
    }
    return NO_ERROR;
}
