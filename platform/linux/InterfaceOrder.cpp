/*
 * Sorts links and addresses into one order by a Place pair: 0 for the default route's interface, 1
 * for any other, 2 for loopback, with ties broken by interface index. Stable sorts keep the
 * kernel's order among equal places, so one interface's addresses stay as they were listed.
 */
#include "InterfaceOrder.h"

#include "NetServicesParts.h"

#include <algorithm>
#include <utility>

namespace netservices {
namespace {

// Where an interface stands: the default route's, any other, loopback; then
// by index.
using Place = std::pair<int, int>;

// Loopback is tested first, so a loopback that carries the default route still goes last; with the
// route on index 3, index 3 gives {0,3} and index 2 gives {1,2}.
Place PlaceOf(int index, bool loopback, const std::optional<netconfig::DefaultRoute>& route)
{
    if (loopback)
        return {2, index};
    if (route && route->index == index)
        return {0, index};
    return {1, index};
}

} // namespace

std::vector<netconfig::Link> InOrder(std::vector<netconfig::Link> links,
                                     const std::optional<netconfig::DefaultRoute>& route)
{
    std::stable_sort(links.begin(), links.end(), [&](const netconfig::Link& a, const netconfig::Link& b) {
        return PlaceOf(a.index, IsLoopbackLink(a), route) < PlaceOf(b.index, IsLoopbackLink(b), route);
    });
    return links;
}

std::vector<netconfig::Address> InOrder(std::vector<netconfig::Address> addresses,
                                        const std::vector<netconfig::Link>& links,
                                        const std::optional<netconfig::DefaultRoute>& route)
{
    std::vector<std::pair<int, bool>> loopbacks; // by index
    for (const netconfig::Link& l : links)
        loopbacks.emplace_back(l.index, IsLoopbackLink(l));
    std::sort(loopbacks.begin(), loopbacks.end());
    std::vector<std::pair<Place, netconfig::Address>> placed;
    placed.reserve(addresses.size());
    for (const netconfig::Address& a : addresses) {
        // Searching for {index, false} finds the first pair of that index, since false sorts
        // before true; an index with no link is loopback only when its address starts with 127.
        const auto link = std::lower_bound(loopbacks.begin(), loopbacks.end(), std::pair{a.index, false});
        const bool loopback =
            a.address[0] == 127 || (link != loopbacks.end() && link->first == a.index && link->second);
        placed.emplace_back(PlaceOf(a.index, loopback, route), a);
    }
    std::stable_sort(placed.begin(), placed.end(),
                     [](const auto& x, const auto& y) { return x.first < y.first; });
    for (std::size_t i = 0; i < placed.size(); ++i)
        addresses[i] = placed[i].second;
    return addresses;
}

} // namespace netservices
