// The scripted back end's interface tables: the 32-bit one of GetIfTable and
// the one with 64-bit counters of GetIfTable2.
#include "ScriptedBackend.h"

#include <algorithm>
#include <cstring>

// The name is copied as UTF-16 units, cut so the last one stays zero; the description is copied as
// Latin-1 bytes up to MAXLEN_IFDESCR with no terminator, its length in dwDescrLen.
MIB_IFROW ScriptedBackend::Row(const QString& name, DWORD index, DWORD inOctets, DWORD outOctets)
{
    MIB_IFROW row{};
    for (qsizetype i = 0; i < name.size() && i < MAX_INTERFACE_NAME_LEN - 1; ++i)
        row.wszName[i] = name[i].unicode();
    row.dwIndex = index;
    row.dwType = IF_TYPE_ETHERNET_CSMACD;
    row.dwMtu = 1500;
    row.dwAdminStatus = MIB_IF_ADMIN_STATUS_UP;
    row.dwOperStatus = MIB_IF_OPER_STATUS_OPERATIONAL;
    row.dwInOctets = inOctets;
    row.dwOutOctets = outOctets;
    const QByteArray descr = name.toLatin1();
    std::memcpy(row.bDescr, descr.constData(), std::min<std::size_t>(descr.size(), MAXLEN_IFDESCR));
    row.dwDescrLen = static_cast<DWORD>(std::min<qsizetype>(descr.size(), MAXLEN_IFDESCR));
    return row;
}

DWORD ScriptedBackend::GetIfTable(MIB_IFTABLE* pIfTable, ULONG* pdwSize, BOOL)
{
    ++ifTableCalls;
    log << QStringLiteral("GetIfTable");
    if (!pdwSize)
        return ERROR_INVALID_PARAMETER;
    const bool probe = !pIfTable;
    // An injected probe result writes the needed size only when probeReportsSize is set.
    if (probe && probeResult) {
        if (probeReportsSize)
            *pdwSize = static_cast<ULONG>(4 + rows.size() * sizeof(MIB_IFROW));
        return *probeResult;
    }
    // Rows grow at the first fill, even one that then returns an injected result; without one, a
    // buffer sized by the earlier probe falls short and gets ERROR_INSUFFICIENT_BUFFER with the
    // new size.
    if (!probe && !growBetweenCalls.empty()) {
        rows.insert(rows.end(), growBetweenCalls.begin(), growBetweenCalls.end());
        growBetweenCalls.clear();
    }
    if (!probe && fillResult)
        return *fillResult;
    // Four bytes for the row count, then the rows back to back.
    const std::size_t needed = 4 + rows.size() * sizeof(MIB_IFROW);
    if (probe || *pdwSize < needed) {
        *pdwSize = static_cast<ULONG>(needed);
        return ERROR_INSUFFICIENT_BUFFER;
    }
    const DWORD count = static_cast<DWORD>(rows.size());
    auto* bytes = reinterpret_cast<BYTE*>(pIfTable);
    std::memcpy(bytes, &count, 4);
    if (count)
        std::memcpy(bytes + 4, rows.data(), rows.size() * sizeof(MIB_IFROW));
    return NO_ERROR;
}

DWORD ScriptedBackend::GetIfTable2(MIB_IF_TABLE2** Table)
{
    log << QStringLiteral("GetIfTable2");
    if (!Table)
        return ERROR_INVALID_PARAMETER;
    *Table = nullptr;
    if (!wideRows)
        return ERROR_NOT_SUPPORTED;
    *Table = NewIfTable2(wideRows->data(), wideRows->size());
    return NO_ERROR;
}
