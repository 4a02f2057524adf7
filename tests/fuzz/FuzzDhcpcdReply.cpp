/*
 * Feeds the fuzzer's bytes to DhcpcdServerFromReply, first raw and then behind a header of two
 * size_t values. Each answer must be nothing or an address, and with no address held it must be
 * nothing at all.
 */
#include "FuzzCheck.h"
#include "platform/linux/files/DhcpcdControl.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view reply(reinterpret_cast<const char*>(data), size);
    const std::vector<Ipv4Bytes> held{{198, 18, 7, 141}, {192, 168, 1, 50}};
    RequireNothingOrAnAddress(DhcpcdServerFromReply(reply, held).value_or(""));
    if (DhcpcdServerFromReply(reply, {}))
        std::abort();
    // Most inputs would stop at the lengths; this frames the fuzzer's bytes
    // as one lease's settings.
    std::string framed(2 * sizeof(std::size_t), '\0');
    // The header is a count of one, followed by the input's length.
    const std::size_t one = 1;
    std::memcpy(framed.data(), &one, sizeof one);
    std::memcpy(framed.data() + sizeof one, &size, sizeof size);
    framed.append(reply);
    RequireNothingOrAnAddress(DhcpcdServerFromReply(framed, held).value_or(""));
    return 0;
}
