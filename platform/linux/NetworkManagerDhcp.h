// The DHCP server of an interface managed by NetworkManager, asked over the
// system bus: the interface's device, its DHCP4Config object and the options
// of that, where the server stands as "dhcp_server_identifier" and the address
// leased as "ip_address". NetworkManager offers the object only while the
// lease is bound.
#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QHash>
#include <QString>
#include <QVariantMap>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

struct NetworkManagerDhcp {
    bool managed = false; // NetworkManager runs DHCP on the interface
    std::string server;   // dotted form, "" when it did not tell
    std::string address;  // the address leased, dotted form, "" when it did not tell
};

// The server in a DHCP4Config's options, in dotted form; "" when the options
// carry none that is a valid address.
std::string DhcpServerFromOptions(const QVariantMap& options);

// The address leased in a DHCP4Config's options, in dotted form; "" when the
// options carry none.
std::string DhcpAddressFromOptions(const QVariantMap& options);

// NetworkManager's answers on one bus. Every look-up of one pass of the event
// loop (a refresh looks up every interface's DHCP server twice) shares them,
// and all the waits of one pass together stay within `BudgetMs`: a
// NetworkManager that does not answer holds the window up once per pass, and
// not for long. Outside the event loop (start-up) nothing is shared and each
// question has its own budget, but a NetworkManager that has just failed to
// answer is not waited for again within `SilentMs`.
class NetworkManagerAnswers {
public:
    static constexpr int BudgetMs = 250;
    static constexpr int CallMs = 200;
    static constexpr int SilentMs = 1000;

    explicit NetworkManagerAnswers(const QDBusConnection& bus);

    // What NetworkManager says of the interface `ifname`; not managed when
    // NetworkManager is not on the bus or has not answered in time.
    NetworkManagerDhcp Of(const QString& ifname);

private:
    using Clock = std::chrono::steady_clock;

    // The reply to `call`, waiting no later than the pass's deadline; an
    // error reply when the time is up.
    QDBusMessage Call(const QDBusMessage& call);
    NetworkManagerDhcp Ask(const QString& ifname);

    QDBusConnection bus_;
    std::uint64_t pass_ = 0; // the pass the answers are of; 0 for none
    Clock::time_point deadline_;
    bool silent_ = false;         // a call found no answer in time this pass
    Clock::time_point silentAt_;  // when a call last found no answer in time
    std::optional<bool> running_; // NetworkManager is on the bus
    QHash<QString, NetworkManagerDhcp> answers_;
};

// What NetworkManager on the system bus says of the interface `ifname`, as
// NetworkManagerAnswers shares it. Nothing (not managed) when there is no
// system bus or NetworkManager is not on it.
NetworkManagerDhcp AskNetworkManager(const QString& ifname);
