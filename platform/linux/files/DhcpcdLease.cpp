/*
 * Reads DHCP server identifiers out of the raw acknowledgements dhcpcd stores as lease files, and
 * finds and ranks those files. ScanMessage checks the BOOTP magic cookie and runs ScanOptions over
 * the options area. When option 52 asks for it, it also scans the boot file and server name
 * fields, collecting the first server identifier and lease time into one Scan. DhcpcdServerInForce
 * adds the leased-address and expiry checks on top. DhcpcdLeaseFiles lists matching names in the
 * known folders, and DhcpcdServerFromFiles reads each listed file and keeps the newest lease in
 * force.
 */
#include "DhcpcdLease.h"

#include "CappedFile.h"
#include "Ipv4Text.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <optional>

namespace {

// The fixed part of a BOOTP message: op, htype, hlen, hops, xid, secs, flags,
// four addresses, chaddr, then the server name and boot file fields.
constexpr std::size_t YiaddrOffset = 16;
constexpr std::size_t SnameOffset = 44;
constexpr std::size_t SnameSize = 64;
constexpr std::size_t FileOffset = 108;
constexpr std::size_t FileSize = 128;
constexpr std::size_t CookieOffset = 236;
// sname spans bytes 44..107, file 108..235 and the cookie 236..239, so a message of at least 240
// bytes holds every fixed field read here.
constexpr std::size_t OptionsOffset = 240;
constexpr unsigned char Cookie[4] = {99, 130, 83, 99};

constexpr unsigned char OptionPad = 0;
constexpr unsigned char OptionLeaseTime = 51;
constexpr unsigned char OptionServerIdentifier = 54;
constexpr unsigned char OptionOverload = 52;
constexpr unsigned char OptionEnd = 255;

// A lease time of all ones means the lease never ends.
constexpr std::uint32_t InfiniteLease = 0xFFFFFFFFu;

// What the option walk found: the first server identifier and lease time seen across all areas,
// and the overload value from option 52.
struct Scan {
    std::optional<Ipv4Bytes> server;
    std::optional<std::uint32_t> leaseTime;
    unsigned overload = 0;
};

// Walks one option area; a length running past the area ends it.
void ScanOptions(std::string_view area, Scan& scan)
{
    std::size_t i = 0;
    while (i < area.size()) {
        const auto code = static_cast<unsigned char>(area[i]);
        if (code == OptionPad) {
            ++i;
            continue;
        }
        // An option other than pad or end needs a code byte and a length byte; a code on the
        // area's last byte ends the walk.
        if (code == OptionEnd || i + 1 >= area.size())
            return;
        const std::size_t length = static_cast<unsigned char>(area[i + 1]);
        // e.g. at i = 10 with length 4, the data is bytes 12..15, so the area must hold at least
        // 16 bytes.
        if (i + 2 + length > area.size())
            return;
        const std::string_view data = area.substr(i + 2, length);
        // Only a 4-byte identifier is taken, and only the first one, so an overloaded field never
        // overrides the main options area.
        if (code == OptionServerIdentifier && length == 4 && !scan.server) {
            Ipv4Bytes address;
            for (int k = 0; k < 4; ++k)
                address[k] = static_cast<std::uint8_t>(data[k]);
            scan.server = address;
        } else if (code == OptionLeaseTime && length == 4 && !scan.leaseTime) {
            std::uint32_t seconds = 0;
            for (int k = 0; k < 4; ++k)
                seconds = seconds << 8 | static_cast<unsigned char>(data[k]);
            scan.leaseTime = seconds;
        } else if (code == OptionOverload && length == 1) {
            // Only the two low bits choose the extra fields; the last option 52 seen wins.
            scan.overload = static_cast<unsigned char>(data[0]) & 3;
        }
        i += 2 + length;
    }
}

// The options of the DHCP message in `bytes`; nothing when it is not one.
std::optional<Scan> ScanMessage(std::string_view bytes)
{
    if (bytes.size() < OptionsOffset)
        return std::nullopt;
    for (std::size_t k = 0; k < 4; ++k)
        if (static_cast<unsigned char>(bytes[CookieOffset + k]) != Cookie[k])
            return std::nullopt;
    Scan scan;
    ScanOptions(bytes.substr(OptionsOffset), scan);
    // Option overload: the boot file field (1), the server name field (2), or
    // both carry more options.
    const unsigned overload = scan.overload;
    // The value is copied before the extra areas are read, so an option 52 inside the file or
    // sname field cannot add further areas.
    if (overload & 1)
        ScanOptions(bytes.substr(FileOffset, FileSize), scan);
    if (overload & 2)
        ScanOptions(bytes.substr(SnameOffset, SnameSize), scan);
    return scan;
}

std::string ServerText(const Scan& scan)
{
    if (!scan.server || *scan.server == Ipv4Bytes{})
        return {};
    return Ipv4Text(*scan.server);
}

} // namespace

std::string DhcpcdServerFromLease(std::string_view bytes)
{
    const auto scan = ScanMessage(bytes);
    return scan ? ServerText(*scan) : std::string();
}

std::optional<std::string> DhcpcdServerInForce(std::string_view bytes, const std::vector<Ipv4Bytes>& held,
                                               std::time_t written, std::time_t now)
{
    const auto scan = ScanMessage(bytes);
    if (!scan)
        return std::nullopt;
    // yiaddr, the address the server gave; the size check in ScanMessage guarantees that bytes
    // 16..19 exist.
    Ipv4Bytes address;
    for (std::size_t k = 0; k < 4; ++k)
        address[k] = static_cast<std::uint8_t>(bytes[YiaddrOffset + k]);
    if (std::find(held.begin(), held.end(), address) == held.end())
        return std::nullopt;
    // e.g. written at 1000 with a 3600-second lease: at now 4599 the lease is still in force, at
    // 4600 it has run out. The sum is done in 64-bit signed arithmetic.
    if (scan->leaseTime && *scan->leaseTime != InfiniteLease
        && static_cast<std::int64_t>(written) + *scan->leaseTime <= static_cast<std::int64_t>(now))
        return std::nullopt;
    return ServerText(*scan);
}

bool DhcpcdLeaseNameFits(std::string_view name, std::string_view ifname)
{
    constexpr std::string_view Suffix = ".lease";
    constexpr std::string_view OldPrefix = "dhcpcd-";
    // An interface name with a slash could lead out of the folder.
    if (ifname.empty() || ifname.find('/') != std::string_view::npos || name.size() <= Suffix.size()
        || name.substr(name.size() - Suffix.size()) != Suffix)
        return false;
    const std::string_view stem = name.substr(0, name.size() - Suffix.size());
    // e.g. for eth0, "eth0" and "eth0-home" fit, but "eth01" and "eth0-" do not, since the part
    // after the dash needs at least one character.
    const auto fits = [ifname](std::string_view s) {
        return s == ifname
               || (s.size() > ifname.size() + 1 && s.substr(0, ifname.size()) == ifname
                   && s[ifname.size()] == '-');
    };
    // The dhcpcd- prefix is tried only as a whole prefix, e.g. "dhcpcd-eth0-home.lease".
    return fits(stem)
           || (stem.substr(0, OldPrefix.size()) == OldPrefix && fits(stem.substr(OldPrefix.size())));
}

std::vector<std::string> DhcpcdLeaseFiles(const std::string& ifname,
                                          const std::vector<std::string>& otherInterfaces, bool* unreadable)
{
    std::vector<std::string> files;
    if (ifname.empty() || ifname.find('/') != std::string::npos)
        return files;
    for (const char* folder : {"/var/lib/dhcpcd", "/var/lib/dhcpcd5", "/var/db/dhcpcd"}) {
        // errno is read right after opendir fails. Only a denied folder marks unreadable; a
        // missing one is skipped silently.
        DIR* dir = ::opendir(folder);
        if (!dir) {
            if (errno == EACCES && unreadable)
                *unreadable = true;
            continue;
        }
        while (const dirent* entry = ::readdir(dir)) {
            const std::string_view name = entry->d_name;
            if (!DhcpcdLeaseNameFits(name, ifname))
                continue;
            const bool another =
                std::any_of(otherInterfaces.begin(), otherInterfaces.end(), [&](const auto& o) {
                    // Only names longer than ifname are compared, so ifname itself, if it is
                    // listed among the others, cannot claim its own files.
                    return o.size() > ifname.size() && DhcpcdLeaseNameFits(name, o);
                });
            if (!another)
                files.push_back(std::string(folder) + "/" + std::string(name));
        }
        ::closedir(dir);
    }
    // Sorting gives a fixed order across the folders, which also settles ties in
    // DhcpcdServerFromFiles.
    std::sort(files.begin(), files.end());
    return files;
}

std::optional<std::string> DhcpcdServerFromFiles(const std::vector<std::string>& paths,
                                                 const std::vector<Ipv4Bytes>& held, std::time_t now,
                                                 bool* unreadable)
{
    std::optional<std::string> newest;
    std::time_t newestWritten = 0;
    for (const std::string& path : paths) {
        struct stat st {};
        // A path that cannot be stat'ed, or is no regular file, is skipped without marking
        // unreadable; only a failed read does that.
        if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        // A DHCP message is at most a few kilobytes.
        const auto bytes = ReadFileCapped(path, 64 * 1024);
        if (!bytes) {
            if (unreadable)
                *unreadable = true;
            continue;
        }
        // Leases of several networks lie side by side; the one renewed last
        // is the one the interface got last.
        auto server = DhcpcdServerInForce(*bytes, held, st.st_mtime, now);
        // Only a strictly newer file wins, so of two written in the same second the earlier in
        // `paths` is kept; a lease in force that names no server ("") still counts and can win.
        if (server && (!newest || st.st_mtime > newestWritten)) {
            newest = std::move(server);
            newestWritten = st.st_mtime;
        }
    }
    return newest;
}
