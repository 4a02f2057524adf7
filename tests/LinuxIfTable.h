// What the tests of the interface table as the Linux back end reads it
// share: the table read through the probe-then-fill protocol the monitor
// uses, its rows' names and descriptions, /proc/net/dev's counters, and the
// distance between two readings of a counter that wraps.
#pragma once

#include "platform/Backend.h"
#include "platform/IpHlpApi.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace iftabletest {

// Byte offset of the first row in a table buffer; ReadTable reads the row count from the buffer's
// start and copies the rows from here on.
inline constexpr std::size_t RowsOffset = offsetof(MIB_IFTABLE, table);

// One interface's byte counters from /proc/net/dev at their full 64-bit width; they are compared
// with a row's 32-bit counters through Low32.
struct ProcCounters {
    std::uint64_t rx = 0;
    std::uint64_t tx = 0;
};

// /proc/net/dev, by interface name.
inline std::map<std::string, ProcCounters> ReadProcNetDev()
{
    std::map<std::string, ProcCounters> result;
    std::ifstream in("/proc/net/dev");
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        // The first two lines of /proc/net/dev are column headings, not interfaces.
        if (++lineNo <= 2)
            continue;
        const auto colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        std::string name = line.substr(0, colon);
        // /proc/net/dev pads names on the left, so leading spaces are stripped to get the bare
        // interface name.
        name.erase(0, name.find_first_not_of(' '));
        std::istringstream fields(line.substr(colon + 1));
        // Fields a line lacks stay 0. In /proc/net/dev's column order, field 0 is bytes received
        // and field 8 is bytes transmitted.
        std::uint64_t v[16] = {};
        for (auto& f : v)
            fields >> f;
        // A name seen twice keeps the counters of its last line.
        result[name] = ProcCounters{v[0], v[8]};
    }
    return result;
}

// Turns UTF-16 into UTF-8, stopping at the first NUL or after max units, whichever comes first, so
// an unterminated array is still bounded.
inline std::string Utf8(const WCHAR* text, std::size_t max)
{
    std::string out;
    for (std::size_t i = 0; i < max && text[i]; ++i) {
        char32_t c = text[i];
        // A high surrogate followed by a low one makes one code point: D800 then DC00 gives
        // 0x10000, written as the four bytes F0 90 80 80. A lone surrogate, or one cut off by max,
        // is encoded by itself in three bytes.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < max && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

inline std::string Name(const MIB_IFROW& row)
{
    return Utf8(row.wszName, MAX_INTERFACE_NAME_LEN);
}

inline std::string Description(const MIB_IFROW& row)
{
    // The claimed length is clamped to the array's size, so an oversized dwDescrLen still reads
    // only within bDescr.
    return std::string(reinterpret_cast<const char*>(row.bDescr),
                       std::min<DWORD>(row.dwDescrLen, MAXLEN_IFDESCR));
}

// The table through the probe-then-fill protocol the monitor uses.
inline std::vector<MIB_IFROW> ReadTable(BOOL order = FALSE)
{
    // Each attempt probes for the size and then fills. A fill that finds the buffer too small
    // means the table grew in between, so the pair is tried again, up to five times before the
    // test fails.
    for (int attempt = 0; attempt < 5; ++attempt) {
        ULONG size = 0;
        const DWORD probe = GetIfTable(nullptr, &size, order);
        if (probe != ERROR_INSUFFICIENT_BUFFER) {
            ADD_FAILURE() << "probe answered " << probe;
            return {};
        }
        std::vector<unsigned char> buffer(size);
        const DWORD fill = GetIfTable(reinterpret_cast<MIB_IFTABLE*>(buffer.data()), &size, order);
        if (fill == ERROR_INSUFFICIENT_BUFFER)
            continue; // an interface came between the two calls
        if (fill != NO_ERROR) {
            ADD_FAILURE() << "fill answered " << fill;
            return {};
        }
        DWORD count = 0;
        // The count is copied out, not read through a cast pointer, because a byte buffer makes no
        // alignment promise for the table type.
        std::memcpy(&count, buffer.data(), sizeof count);
        // A count whose rows would run past the filled buffer is reported instead of being copied.
        if (RowsOffset + count * sizeof(MIB_IFROW) > buffer.size()) {
            ADD_FAILURE() << count << " rows claimed in " << buffer.size() << " bytes";
            return {};
        }
        std::vector<MIB_IFROW> rows(count);
        if (count)
            std::memcpy(rows.data(), buffer.data() + RowsOffset, count * sizeof(MIB_IFROW));
        return rows;
    }
    ADD_FAILURE() << "the table never held still";
    return {};
}

// Returns the first row whose name equals name, or nullopt when there is none.
inline std::optional<MIB_IFROW> FindRow(const std::vector<MIB_IFROW>& rows, const std::string& name)
{
    for (const auto& row : rows)
        if (Name(row) == name)
            return row;
    return std::nullopt;
}

// Counters wrap at 2^32: the distance from `from` forward to `to`.
inline DWORD Forward(DWORD from, DWORD to)
{
    // Unsigned subtraction wraps modulo 2^32, so one wrap between readings still gives the true
    // distance: from 0xFFFFFFF0 to 0x10 gives 0x20, i.e. 32.
    return to - from;
}

// Keeps the low 32 bits, which is the value a 32-bit counter that wraps would show for the same
// count.
inline std::uint32_t Low32(std::uint64_t v)
{
    return static_cast<std::uint32_t>(v);
}

} // namespace iftabletest
