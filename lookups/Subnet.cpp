#include "Subnet.h"

#include "platform/IpHlpApi.h"
#include "platform/Kernel32.h"
#include "ui/Form1.h"
#include "ui/details.h"

#include <QCoreApplication>
#include <QLocale>

#include <bit>
#include <cstring>
#include <optional>
#include <vector>

SubnetLookup Subnet;

namespace {

const QString NoMask = QStringLiteral("       ");

// The text as a number in the user's notation, else in the C notation.
std::optional<double> Number(const QString& text)
{
    bool ok = false;
    double v = QLocale().toDouble(text, &ok);
    if (!ok)
        v = QLocale::c().toDouble(text, &ok);
    return ok ? std::optional<double>(v) : std::nullopt;
}

// An address as stored in the address table (network byte order), as dotted
// text: the form the address label shows.
QString DottedText(DWORD stored)
{
    BYTE bytes[4];
    std::memcpy(bytes, &stored, sizeof bytes);
    return QStringLiteral("%1.%2.%3.%4").arg(bytes[0]).arg(bytes[1]).arg(bytes[2]).arg(bytes[3]);
}

struct HeldMask {
    QString text;
    int zeroBits;
};

// The mask of the interface that holds the address `ip`, as the system's
// address table gives it; nothing when no interface holds it or the table
// cannot be had.
std::optional<HeldMask> MaskOfHolder(const QString& ip)
{
    ULONG size = 0;
    if (GetIpAddrTable(nullptr, &size, FALSE) != ERROR_INSUFFICIENT_BUFFER
        || size < offsetof(MIB_IPADDRTABLE, table))
        return std::nullopt;
    std::vector<BYTE> buffer(size);
    if (GetIpAddrTable(reinterpret_cast<MIB_IPADDRTABLE*>(buffer.data()), &size, FALSE) != NO_ERROR)
        return std::nullopt;
    DWORD count = 0;
    RtlMoveMemory(&count, buffer.data(), sizeof count);
    // No more rows than the buffer holds, whatever the count says.
    const std::size_t room = (buffer.size() - offsetof(MIB_IPADDRTABLE, table)) / sizeof(MIB_IPADDRROW);
    // The first interface up that holds it, else the first that holds it.
    std::optional<MIB_IPADDRROW> holder;
    for (std::size_t i = 0; i < count && i < room; ++i) {
        MIB_IPADDRROW row;
        RtlMoveMemory(&row, buffer.data() + offsetof(MIB_IPADDRTABLE, table) + i * sizeof row, sizeof row);
        if (DottedText(row.dwAddr) != ip)
            continue;
        const bool up = !(row.wType & MIB_IPADDR_DISCONNECTED);
        if (!holder || up)
            holder = row;
        if (up)
            break;
    }
    if (!holder)
        return std::nullopt;
    return HeldMask{DottedText(holder->dwMask), 32 - std::popcount(holder->dwMask)};
}

} // namespace

void SubnetLookup::sbm()
{
    IPText = Form1::Instance().ipa->text().trimmed();
    FirstNumberText = IPText.left(3);
    if (FirstNumberText.endsWith(QLatin1Char('.'))) {
        FirstNumberText.chop(1);
    } else {
        if (!Number(FirstNumberText)) {
            Form1::Instance().sbm->Caption(NoMask);
            return;
        }
        // Lets the windows catch up while the address is still being read.
        QCoreApplication::processEvents();
    }

    // The members, not copies: whatever ran meanwhile may have read another
    // address. An address an interface holds has that interface's mask; the
    // class of the first number is only a guess, for an address none holds.
    if (const std::optional<HeldMask> held = MaskOfHolder(IPText)) {
        GetTotalComp(held->zeroBits, QString(), held->text);
        return;
    }
    const std::optional<double> first = Number(FirstNumberText);
    if (!first) {
        Form1::Instance().sbm->Caption(NoMask);
        return;
    }
    const double v = *first;
    if (v <= 171)
        GetTotalComp(24, QString(), QStringLiteral("255.0.0.0"));
    else if (v >= 172 && v <= 191)
        GetTotalComp(16, QString(), QStringLiteral("255.255.0.0"));
    else if (v >= 173 && v <= 192)
        GetTotalComp(8, QString(), QStringLiteral("255.255.255.0"));
    else
        Form1::Instance().sbm->Caption(NoMask);
}

void SubnetLookup::GetTotalComp(int, const QString&, const QString& Subnet)
{
    QCoreApplication::processEvents();
    details::Instance().sb->Caption(Subnet);
    Form1::Instance().sbm->Caption(Subnet);
}
