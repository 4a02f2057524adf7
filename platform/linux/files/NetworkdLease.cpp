/*
 * Reads systemd-networkd lease files as key=value text. ValueOf walks the lines for the first
 * uncommented setting of a key. The server and address are normalised through CanonicalIpv4, and
 * NetworkdServerInForce adds the held-address and LIFETIME checks. NetworkdServerFromFile supplies
 * the text, with the file's modification time as the time it was written.
 */
#include "NetworkdLease.h"

#include "CappedFile.h"
#include "Ipv4Text.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>

namespace {

std::string_view Trim(std::string_view s)
{
    // Carriage returns are trimmed too, so CRLF line endings leave no stray character.
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!s.empty() && blank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && blank(s.back()))
        s.remove_suffix(1);
    return s;
}

// The value of the first line setting `key`, as written; "" without one.
std::string_view ValueOf(std::string_view text, std::string_view key)
{
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        line = Trim(line);
        if (line.empty() || line.front() == '#')
            continue;
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos || Trim(line.substr(0, eq)) != key)
            continue;
        std::string_view value = Trim(line.substr(eq + 1));
        // systemd's env-file format allows the value in quotes.
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'')
            && value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        return value;
    }
    return {};
}

} // namespace

std::string NetworkdServerFromLease(std::string_view text)
{
    return CanonicalIpv4(ValueOf(text, "SERVER_ADDRESS"));
}

std::string NetworkdAddressFromLease(std::string_view text)
{
    return CanonicalIpv4(ValueOf(text, "ADDRESS"));
}

std::string NetworkdLeasePath(int ifindex)
{
    return "/run/systemd/netif/leases/" + std::to_string(ifindex);
}

std::optional<std::string> NetworkdServerInForce(std::string_view text, const std::vector<Ipv4Bytes>& held,
                                                 std::time_t written, std::time_t now)
{
    const auto address = ParseIpv4(NetworkdAddressFromLease(text));
    if (!address || std::find(held.begin(), held.end(), *address) == held.end())
        return std::nullopt;
    // Seconds as a plain decimal number; 0xFFFFFFFF is a lease without end.
    const std::string_view lifetime = ValueOf(text, "LIFETIME");
    std::uint64_t seconds = 0;
    // At most ten digits keeps the value below 10^10, well inside 64 bits; a missing or
    // non-numeric LIFETIME leaves the lease without end.
    const bool number =
        !lifetime.empty() && lifetime.size() <= 10
        && std::all_of(lifetime.begin(), lifetime.end(), [](char c) { return c >= '0' && c <= '9'; });
    for (char c : number ? lifetime : std::string_view())
        seconds = seconds * 10 + static_cast<unsigned>(c - '0');
    // Values at or above 0xFFFFFFFF mean no end; e.g. written at 1000 with LIFETIME=3600, the
    // lease runs out once now reaches 4600.
    if (number && seconds < 0xFFFFFFFFu
        && static_cast<std::int64_t>(written) + static_cast<std::int64_t>(seconds)
               <= static_cast<std::int64_t>(now))
        return std::nullopt;
    return NetworkdServerFromLease(text);
}

std::optional<std::string> NetworkdServerFromFile(const std::string& path, const std::vector<Ipv4Bytes>& held,
                                                  std::time_t now)
{
    struct stat st {};
    // The stat supplies the written time; a file that stats but cannot be read also gives nothing.
    if (::stat(path.c_str(), &st) != 0)
        return std::nullopt;
    const auto text = ReadFileCapped(path);
    if (!text)
        return std::nullopt;
    return NetworkdServerInForce(*text, held, st.st_mtime, now);
}
