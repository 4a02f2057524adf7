#include "NetworkManagerDhcp.h"

#include "LoopPass.h"

#include "platform/linux/files/Ipv4Text.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>

#include <algorithm>

namespace {

const QString Service = QStringLiteral("org.freedesktop.NetworkManager");

QDBusMessage PropertyCall(const QString& path, const QString& interface, const QString& name)
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        Service, path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    call << interface << name;
    return call;
}

// The value in a property's reply, or an invalid variant.
QVariant PropertyValue(const QDBusMessage& reply)
{
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    QVariant value = reply.arguments().constFirst();
    if (value.canConvert<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    return value;
}

QString ObjectPath(const QVariant& value)
{
    if (value.canConvert<QDBusObjectPath>())
        return value.value<QDBusObjectPath>().path();
    return value.toString();
}

// The option `name` as an address in dotted form, or "".
std::string AddressOption(const QVariantMap& options, const QString& name)
{
    const QVariant value = options.value(name);
    QString text;
    if (value.canConvert<QDBusVariant>())
        text = value.value<QDBusVariant>().variant().toString();
    else
        text = value.toString();
    return CanonicalIpv4(text.trimmed().toStdString());
}

} // namespace

std::string DhcpServerFromOptions(const QVariantMap& options)
{
    return AddressOption(options, QStringLiteral("dhcp_server_identifier"));
}

std::string DhcpAddressFromOptions(const QVariantMap& options)
{
    return AddressOption(options, QStringLiteral("ip_address"));
}

NetworkManagerAnswers::NetworkManagerAnswers(const QDBusConnection& bus) : bus_(bus)
{
}

QDBusMessage NetworkManagerAnswers::Call(const QDBusMessage& call)
{
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline_ - Clock::now()).count();
    if (silent_ || left <= 0)
        return call.createErrorReply(QDBusError::Timeout, QString());
    // A timeout of 0 would be the bus's default of 25 s.
    const QDBusMessage reply =
        bus_.call(call, QDBus::Block, static_cast<int>(std::min<long long>(left, CallMs)));
    if (reply.type() == QDBusMessage::ErrorMessage
        && reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.NoReply")) {
        silent_ = true;
        silentAt_ = Clock::now();
    }
    return reply;
}

NetworkManagerDhcp NetworkManagerAnswers::Of(const QString& ifname)
{
    const std::uint64_t pass = looppass::Current();
    if (pass == 0 || pass != pass_) {
        // Start-up asks every interface twice before the loop runs: one
        // silence is enough to wait for there too.
        const bool justSilent =
            pass == 0 && silent_ && Clock::now() - silentAt_ < std::chrono::milliseconds(SilentMs);
        pass_ = pass;
        deadline_ = Clock::now() + std::chrono::milliseconds(BudgetMs);
        silent_ = justSilent;
        running_.reset();
        answers_.clear();
    }
    if (ifname.isEmpty() || !bus_.isConnected())
        return {};
    const auto known = answers_.constFind(ifname);
    if (known != answers_.constEnd())
        return *known;
    NetworkManagerDhcp answer = Ask(ifname);
    // An answer cut short by the time is no answer for the pass either.
    answers_.insert(ifname, answer);
    return answer;
}

NetworkManagerDhcp NetworkManagerAnswers::Ask(const QString& ifname)
{
    NetworkManagerDhcp answer;
    // Asking the bus first keeps a missing NetworkManager from being started
    // on demand, or waited for.
    if (!running_) {
        QDBusMessage owner = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"));
        owner << Service;
        const QDBusMessage reply = Call(owner);
        running_ = reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
                   && reply.arguments().constFirst().toBool();
    }
    if (!*running_)
        return answer;

    QDBusMessage find =
        QDBusMessage::createMethodCall(Service, QStringLiteral("/org/freedesktop/NetworkManager"), Service,
                                       QStringLiteral("GetDeviceByIpIface"));
    find << ifname;
    const QDBusMessage device = Call(find);
    if (device.type() != QDBusMessage::ReplyMessage || device.arguments().isEmpty())
        return answer;
    const QString devicePath = ObjectPath(device.arguments().constFirst());
    if (devicePath.isEmpty() || devicePath == QLatin1String("/"))
        return answer;

    const QString configPath = ObjectPath(PropertyValue(
        Call(PropertyCall(devicePath, Service + QStringLiteral(".Device"), QStringLiteral("Dhcp4Config")))));
    if (configPath.isEmpty() || configPath == QLatin1String("/"))
        return answer;
    answer.managed = true;

    const QVariant options = PropertyValue(
        Call(PropertyCall(configPath, Service + QStringLiteral(".DHCP4Config"), QStringLiteral("Options"))));
    QVariantMap map;
    if (options.canConvert<QDBusArgument>())
        options.value<QDBusArgument>() >> map;
    else
        map = options.toMap();
    answer.server = DhcpServerFromOptions(map);
    answer.address = DhcpAddressFromOptions(map);
    return answer;
}

NetworkManagerDhcp AskNetworkManager(const QString& ifname)
{
    // Qt's bus connections need the application's event machinery.
    if (!QCoreApplication::instance() || ifname.isEmpty())
        return {};
    // Kept to the end of the process: a bus connection must not outlive the
    // application's bus machinery, which static destruction would let it do.
    static auto* const systemBus = new NetworkManagerAnswers(QDBusConnection::systemBus());
    return systemBus->Of(ifname);
}
