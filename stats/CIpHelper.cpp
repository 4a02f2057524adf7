/*
 * Fills a CInterfaces list from the platform's interface table and measures how many octets moved
 * since the previous read. Each call to Interfaces() starts a fresh list and moves the last read's
 * counters aside. It then reads the 32-bit table through RefreshInterfaces and replaces those
 * counters with 64-bit ones when the extended table can be read. Finally MeasureGrowth pairs the
 * new counters with the old ones. m_counters, m_previous, m_wide and m_previousWide carry state
 * from one call to the next; when the previous read left no counters, the measured growth is zero.
 */
#include "CIpHelper.h"

#include "platform/AnsiCodePage.h"
#include "platform/IpHlpApi.h"
#include "platform/Kernel32.h"
#include "platform/User32.h"
#include "App.h"

#include <QByteArray>

#include <algorithm>
#include <cstddef>
#include <memory>

namespace {

// Where the rows start in the table the platform fills, and how long each is.
constexpr std::size_t RowOffset = offsetof(MIB_IFTABLE, table);
constexpr std::size_t RowSize = sizeof(MIB_IFROW);

// The counters are unsigned 32-bit; they are carried as signed values.
LONG AsSigned(DWORD v)
{
    // e.g. 3,000,000,000 becomes -1,294,967,296.
    return static_cast<LONG>(v);
}

// Adds modulo 2^32: a total past 2^31 turns negative instead of overflowing.
LONG WrappingAdd(LONG total, DWORD v)
{
    // e.g. 0x7FFFFFFF plus 1 gives the lowest LONG value.
    return static_cast<LONG>(static_cast<DWORD>(total) + v);
}

QString HexAddress(const BYTE* bytes, DWORD length)
{
    const QByteArray raw(reinterpret_cast<const char*>(bytes), static_cast<qsizetype>(length));
    // Each byte becomes two upper-case hex digits, joined by dashes, e.g. bytes 00 1A 2B give
    // "00-1A-2B".
    return QString::fromLatin1(raw.toHex('-').toUpper());
}

} // namespace

void CIpHelper::Interfaces(std::shared_ptr<CInterfaces> vData)
{
    // Replaces the list only; the counters and growth stay as the last read left them.
    m_interfaces = std::move(vData);
}

std::shared_ptr<CInterfaces> CIpHelper::Interfaces()
{
    m_interfaces = std::make_shared<CInterfaces>();
    // The swap hands the last read's sorted counters to MeasureGrowth and leaves the older buffer
    // to be cleared and reused.
    m_previous.swap(m_counters);
    m_previousWide = m_wide;
    m_counters.clear();
    m_wide = false;
    RefreshInterfaces();
    // Only a read that found interfaces has counters to widen.
    if (!m_counters.empty())
        ReadWideCounters();
    MeasureGrowth();
    return m_interfaces;
}

void CIpHelper::ReadWideCounters()
{
    MIB_IF_TABLE2* table = nullptr;
    // On failure the 32-bit counters from RefreshInterfaces stay, and m_wide stays false.
    if (GetIfTable2(&table) != NO_ERROR || !table)
        return;
    // FreeMibTable releases the table on every way out.
    const std::unique_ptr<MIB_IF_TABLE2, void (*)(void*)> owned(table, FreeMibTable);
    // The extended table's rows replace the 32-bit rows outright, and they carry the LUID that
    // tells one interface apart from another that later takes the same index.
    m_counters.clear();
    for (ULONG i = 0; i < table->NumEntries; ++i) {
        const MIB_IF_ROW2& row = table->Table[i];
        m_counters.push_back({row.InterfaceIndex, row.InterfaceLuid, row.InOctets, row.OutOctets});
    }
    m_wide = true;
}

void CIpHelper::MeasureGrowth()
{
    m_receivedGrowth = 0;
    m_sentGrowth = 0;
    const auto order = [](const Counters& a, const Counters& b) {
        return a.index != b.index ? a.index < b.index : a.luid < b.luid;
    };
    // Sorted by index, then LUID; m_previous was sorted the same way by the previous call, which
    // lower_bound below relies on.
    std::sort(m_counters.begin(), m_counters.end(), order);
    // Both reads with 64-bit counters: the same life of the same interface.
    // Otherwise the same index.
    const bool wide = m_wide && m_previousWide;
    const auto before = [&](const Counters& a, const Counters& b) {
        return wide ? order(a, b) : a.index < b.index;
    };
    auto it = m_previous.cbegin();
    for (const Counters& now : m_counters) {
        // Both lists are sorted, so the search resumes where the last match left off and each old
        // entry pairs with at most one new entry; a new interface with no old partner adds
        // nothing.
        it = std::lower_bound(it, m_previous.cend(), now, before);
        // Once the old entries run out, no later new entry can have a partner.
        if (it == m_previous.cend())
            break;
        if (before(now, *it))
            continue;
        // e.g. an old 32-bit count of 0xFFFFFFF0 and a new one of 0x10 give 0x20, which is 32
        // octets across the wrap.
        if (!wide) {
            // Unsigned 32-bit arithmetic: the distance forward, across a wrap too.
            m_receivedGrowth +=
                static_cast<DWORD>(static_cast<DWORD>(now.received) - static_cast<DWORD>(it->received));
            m_sentGrowth += static_cast<DWORD>(static_cast<DWORD>(now.sent) - static_cast<DWORD>(it->sent));
        } else if (now.received < it->received || now.sent < it->sent) {
            // The driver started its counters again.
            m_receivedGrowth += now.received;
            m_sentGrowth += now.sent;
        } else {
            // Neither counter fell, so the plain difference is the growth.
            m_receivedGrowth += now.received - it->received;
            m_sentGrowth += now.sent - it->sent;
        }
        ++it;
    }
}

void CIpHelper::RefreshInterfaces()
{
    m_bytesReceived = 0;
    m_bytesSent = 0;

    ULONG size = 0;
    // A call without a buffer reports in size how many bytes the table needs; ERROR_NOT_SUPPORTED
    // instead tells the user and leaves the list empty.
    if (GetIfTable(nullptr, &size, FALSE) == ERROR_NOT_SUPPORTED) {
        MessageBox(nullptr, QStringLiteral("Not supported by this system."), App::Title, MB_OK);
        return;
    }
    // Too small a size for even the row count leaves nothing to fill.
    if (size < RowOffset)
        return;
    auto buffer = std::make_unique_for_overwrite<BYTE[]>(size);
    // If the table grew between the two calls, this one fails and the list stays empty.
    if (GetIfTable(reinterpret_cast<MIB_IFTABLE*>(buffer.get()), &size, FALSE) != NO_ERROR)
        return;

    DWORD numEntries = 0;
    RtlMoveMemory(&numEntries, buffer.get(), sizeof numEntries);
    // Never read a row the buffer does not hold, whatever the count says.
    const std::size_t fit = (size - RowOffset) / RowSize;
    const std::size_t rows = std::min<std::size_t>(numEntries, fit);
    m_interfaces->Reserve(rows);
    m_counters.reserve(rows);

    MIB_IFROW ifRow;
    CInterfaces::Element objInterface;
    for (std::size_t i = 0; i < rows; ++i) {
        RtlMoveMemory(&ifRow, buffer.get() + RowOffset + i * RowSize, RowSize);
        if (!objInterface)
            objInterface = std::make_shared<CInterface>();

        // Lengths from the row are clamped to the fixed array sizes, so a bad length cannot read
        // past bDescr or bPhysAddr.
        const DWORD descrLen = std::min<DWORD>(ifRow.dwDescrLen, MAXLEN_IFDESCR);
        objInterface->InterfaceDescription(FromAnsi(reinterpret_cast<const char*>(ifRow.bDescr), descrLen));
        // A length past 2^31 turns negative through AsSigned and is treated like zero: no address
        // is set.
        if (AsSigned(ifRow.dwPhysAddrLen) > 0)
            objInterface->AdapterAddress(
                HexAddress(ifRow.bPhysAddr, std::min<DWORD>(ifRow.dwPhysAddrLen, MAXLEN_PHYSADDR)));

        objInterface->AdminStatus(AsSigned(ifRow.dwAdminStatus));
        objInterface->InterfaceIndex(AsSigned(ifRow.dwIndex));
        objInterface->DiscardedIncomingPackets(AsSigned(ifRow.dwInDiscards));
        objInterface->IncomingErrors(AsSigned(ifRow.dwInErrors));
        objInterface->NonunicastPacketsReceived(AsSigned(ifRow.dwInNUcastPkts));
        objInterface->OctetsReceived(AsSigned(ifRow.dwInOctets));
        objInterface->UnicastPacketsReceived(AsSigned(ifRow.dwInUcastPkts));
        objInterface->UnknownProtocolPackets(AsSigned(ifRow.dwInUnknownProtos));
        objInterface->MaximumTransmissionUnit(AsSigned(ifRow.dwMtu));
        objInterface->OperationalStatus(AsSigned(ifRow.dwOperStatus));
        objInterface->DiscardedOutgoingPackets(AsSigned(ifRow.dwOutDiscards));
        objInterface->OutgoingErrors(AsSigned(ifRow.dwOutErrors));
        objInterface->NonunicastPacketsSent(AsSigned(ifRow.dwOutNUcastPkts));
        objInterface->OctetsSent(AsSigned(ifRow.dwOutOctets));
        objInterface->OutputQueueLength(AsSigned(ifRow.dwOutQLen));
        objInterface->UnicastPacketsSent(AsSigned(ifRow.dwOutUcastPkts));
        objInterface->Speed(AsSigned(ifRow.dwSpeed));
        objInterface->InterfaceType(AsSigned(ifRow.dwType));

        const WCHAR* name = ifRow.wszName;
        // The name is cut at the first NUL, or at the array's end when it has none.
        const std::size_t nameLen = std::find(name, name + MAX_INTERFACE_NAME_LEN, u'\0') - name;
        objInterface->InterfaceName(
            QString(reinterpret_cast<const QChar*>(name), static_cast<qsizetype>(nameLen)));

        // The totals across all rows wrap like the counters they add.
        m_bytesReceived = WrappingAdd(m_bytesReceived, ifRow.dwInOctets);
        m_bytesSent = WrappingAdd(m_bytesSent, ifRow.dwOutOctets);
        // LUID 0 here; when ReadWideCounters succeeds it replaces these entries.
        m_counters.push_back({ifRow.dwIndex, 0, ifRow.dwInOctets, ifRow.dwOutOctets});

        m_interfaces->Add(objInterface);
    }
}
