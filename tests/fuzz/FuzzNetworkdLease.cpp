#include "FuzzCheck.h"
#include "platform/linux/files/NetworkdLease.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    RequireNothingOrAnAddress(NetworkdServerFromLease(text));
    RequireNothingOrAnAddress(NetworkdAddressFromLease(text));
    // The address leased, when there is one, is held.
    std::vector<Ipv4Bytes> held{{192, 168, 1, 50}};
    if (const auto address = ParseIpv4(NetworkdAddressFromLease(text)))
        held.push_back(*address);
    const std::time_t written = 1705486488;
    const auto soon = NetworkdServerInForce(text, held, written, written);
    const auto later = NetworkdServerInForce(text, held, written, written + 0x1FFFFFFFF);
    RequireNothingOrAnAddress(soon.value_or(""));
    // A lease in force later was in force before, and names the same server.
    if (later && soon != later)
        std::abort();
    if (NetworkdServerInForce(text, {}, written, written))
        std::abort();
    return 0;
}
