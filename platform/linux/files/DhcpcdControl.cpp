/*
 * Asks dhcpcd over its unprivileged Unix control socket for an interface's IPv4 lease, then picks
 * the DHCP server out of the answer. AskDhcpcd connects and sends the question. It then reads
 * until Done says the bytes form a whole answer or never can, and keeps the reply only when Leases
 * can split it. DhcpcdServerFromReply splits the same reply again and searches each lease's
 * settings for an address the interface holds. DhcpcdControlSockets supplies the paths to try in
 * turn, and every send and receive wait in one call draws on a single shared deadline.
 */
#include "DhcpcdControl.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

namespace {

// More than any answer about one interface.
constexpr std::size_t ReplyCap = 256 * 1024;
// A count above this marks the bytes as no answer at all, so Done stops reading at once instead of
// waiting for the deadline.
constexpr std::size_t MostLeases = 64;

// The native size_t at `at` in `bytes`, as dhcpcd writes it; nothing when the
// bytes end before it.
std::optional<std::size_t> SizeAt(std::string_view bytes, std::size_t at)
{
    std::size_t value = 0;
    // The check is a subtraction after `at > size`, so `at + sizeof value` can never overflow;
    // e.g. with 12 bytes and an 8-byte size_t, at 4 fits and at 5 does not.
    if (at > bytes.size() || bytes.size() - at < sizeof value)
        return std::nullopt;
    // memcpy instead of a pointer cast, as the offset need not be aligned for size_t.
    std::memcpy(&value, bytes.data() + at, sizeof value);
    return value;
}

// The leases of a whole answer, each its settings as dhcpcd sent them;
// nothing while the answer is not whole, or when it cannot be one.
std::optional<std::vector<std::string_view>> Leases(std::string_view reply)
{
    // The layout is a count, then for each lease a length and its bytes; with 8-byte sizes, one
    // lease of 10 bytes makes a whole answer of 8 + 8 + 10 = 26 bytes.
    const auto count = SizeAt(reply, 0);
    if (!count || *count > MostLeases)
        return std::nullopt;
    std::vector<std::string_view> leases;
    std::size_t at = sizeof(std::size_t);
    for (std::size_t i = 0; i < *count; ++i) {
        const auto length = SizeAt(reply, at);
        at += sizeof(std::size_t);
        // SizeAt succeeded, so at is still within the reply and the subtraction cannot wrap; a
        // length longer than what is left means more bytes are still to come.
        if (!length || *length > reply.size() - at)
            return std::nullopt;
        leases.push_back(reply.substr(at, *length));
        at += *length;
    }
    // Bytes after the last lease are ignored.
    return leases;
}

// Whether `reply` is a whole answer or can never become one.
bool Done(std::string_view reply)
{
    if (Leases(reply))
        return true;
    // A count that is already too large can never become valid, so reading stops instead of
    // running to the cap or the deadline.
    const auto count = SizeAt(reply, 0);
    return count && *count > MostLeases;
}

} // namespace

std::optional<std::string> DhcpcdServerFromReply(std::string_view reply, const std::vector<Ipv4Bytes>& held)
{
    const auto leases = Leases(reply);
    if (!leases)
        return std::nullopt;
    for (std::string_view lease : *leases) {
        std::string_view address, server, protocol;
        bool hasProtocol = false;
        // Each setting ends at a NUL; a last one without a NUL is still taken, and a name counts
        // the same with or without the new_ prefix.
        while (!lease.empty()) {
            const std::size_t end = lease.find('\0');
            std::string_view setting = lease.substr(0, end);
            lease.remove_prefix(end == std::string_view::npos ? lease.size() : end + 1);
            if (setting.substr(0, 4) == "new_")
                setting.remove_prefix(4);
            const std::size_t eq = setting.find('=');
            // Settings without '=' are skipped, e.g. an empty one between two NULs.
            if (eq == std::string_view::npos)
                continue;
            const std::string_view name = setting.substr(0, eq), value = setting.substr(eq + 1);
            // A later setting of the same name replaces an earlier one.
            if (name == "ip_address")
                address = value;
            else if (name == "dhcp_server_identifier")
                server = value;
            else if (name == "protocol") {
                protocol = value;
                hasProtocol = true;
            }
        }
        // A link-local or fixed address that dhcpcd set is no lease.
        if (hasProtocol && protocol != "dhcp")
            continue;
        // The first lease, in the order dhcpcd sent them, whose address the interface holds
        // decides the answer, even when it carries no server setting.
        const auto leased = ParseIpv4(address);
        if (leased && std::find(held.begin(), held.end(), *leased) != held.end())
            return CanonicalIpv4(server);
    }
    return std::nullopt;
}

std::vector<std::string> DhcpcdControlSockets(const std::string& ifname)
{
    // A slash would let the name reach outside /run/dhcpcd, so such a name gets no paths at all.
    if (ifname.empty() || ifname.find('/') != std::string::npos)
        return {};
    return {"/run/dhcpcd/" + ifname + "-4.unpriv.sock", "/run/dhcpcd/" + ifname + ".unpriv.sock",
            "/run/dhcpcd/unpriv.sock"};
}

std::optional<std::string> AskDhcpcd(const std::string& path, const std::string& ifname, int timeoutMs)
{
    using Clock = std::chrono::steady_clock;
    // A negative timeout counts as zero, which makes every wait give up at once.
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // sun_path must keep room for the closing NUL that the zeroed sockaddr_un already holds, hence
    // >=.
    if (path.empty() || path.size() >= sizeof address.sun_path)
        return std::nullopt;
    std::memcpy(address.sun_path, path.data(), path.size());
    // Non-blocking, so connect, send and recv return at once and all waiting goes through ready
    // with the deadline.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return std::nullopt;
    // Waits for `events` on the socket until the deadline.
    const auto ready = [&](short events) {
        for (;;) {
            // Rounded up, so e.g. 0.3 ms left still polls for 1 ms instead of 0, which would
            // return at once and spin.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0)
                return false;
            pollfd p{fd, events, 0};
            const int n = ::poll(&p, 1, static_cast<int>(left));
            // An interrupted poll is retried with the time then left; a poll that times out loops
            // once more and then finds no time left.
            if (n > 0)
                return true;
            if (n < 0 && errno != EINTR)
                return false;
        }
    };

    std::optional<std::string> answer;
    // A socket whose listener is too busy to take us refuses at once
    // (EAGAIN): that is no answer either.
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
        std::string question = "dhcpcd";
        // Each argument is preceded by a NUL, and a final NUL closes the last one.
        for (const std::string& argument : {std::string("-4"), std::string("-U"), ifname})
            question += '\0' + argument;
        question += '\0';
        std::size_t sent = 0;
        while (sent < question.size()) {
            // MSG_NOSIGNAL keeps a peer that has gone away from raising SIGPIPE; the send fails
            // instead and the loop stops.
            const ssize_t n = ::send(fd, question.data() + sent, question.size() - sent, MSG_NOSIGNAL);
            if (n > 0)
                sent += static_cast<std::size_t>(n);
            else if ((n < 0 && errno != EAGAIN && errno != EINTR) || !ready(POLLOUT))
                break;
        }
        std::string reply;
        // Reading starts only once the whole question went out. It stops on a whole or impossible
        // answer, at the cap, at end of stream, on an error or at the deadline.
        while (sent == question.size() && !Done(reply) && reply.size() < ReplyCap) {
            char chunk[4096];
            const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
            if (n > 0)
                reply.append(chunk, static_cast<std::size_t>(n));
            else if (n == 0 || (errno != EAGAIN && errno != EINTR) || !ready(POLLIN))
                break;
        }
        // Only a whole answer is kept; a cut-off one counts as no answer.
        if (Leases(reply))
            answer = std::move(reply);
    }
    ::close(fd);
    return answer;
}
