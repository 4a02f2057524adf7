// A snapshot of the interface table: every read of Interfaces() re-reads the
// table into a new collection and sums the octet counters of all its rows.
#pragma once

#include "CInterfaces.h"
#include "platform/IpHlpApi.h"

#include <cstdint>
#include <memory>
#include <vector>

class CIpHelper {
public:
    // Makes vData the current snapshot; the totals stay as they are.
    void Interfaces(std::shared_ptr<CInterfaces> vData);
    // Re-reads the table into a new snapshot and returns it.
    std::shared_ptr<CInterfaces> Interfaces();

    // The totals of the last read (0 before the first and after a failed one),
    // summed modulo 2^32 and carried as signed 32-bit values.
    LONG BytesReceived() const { return m_bytesReceived; }
    LONG BytesSent() const { return m_bytesSent; }

    // How far each direction moved between the previous read and the last,
    // summed over the interfaces present at both. Where the system gives the
    // 64-bit counters, each interface is matched by its life (NET_LUID) and
    // its growth counted whole, however large; a counter that fell started
    // again from zero, so its interface grew by what it counts now. Otherwise
    // each interface is matched by its index, and its 32-bit counters taken
    // modulo 2^32, so that one that wrapped still gives its small true growth.
    // An interface that came or went in between adds nothing and takes
    // nothing away. 0 after the first read.
    std::uint64_t ReceivedGrowth() const { return m_receivedGrowth; }
    std::uint64_t SentGrowth() const { return m_sentGrowth; }

private:
    void RefreshInterfaces();
    void ReadWideCounters();
    void MeasureGrowth();

    struct Counters {
        DWORD index;
        NET_LUID luid; // 0 from the 32-bit table
        ULONG64 received;
        ULONG64 sent;
    };

    std::shared_ptr<CInterfaces> m_interfaces;
    LONG m_bytesReceived = 0;
    LONG m_bytesSent = 0;
    // Each interface's octet counters at the last read and the one before,
    // ordered by index and life once measured, and whether they came from the
    // 64-bit table.
    std::vector<Counters> m_counters;
    std::vector<Counters> m_previous;
    bool m_wide = false;
    bool m_previousWide = false;
    std::uint64_t m_receivedGrowth = 0;
    std::uint64_t m_sentGrowth = 0;
};
