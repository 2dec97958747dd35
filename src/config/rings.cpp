#include "config/rings.hpp"

#include <algorithm>

namespace nimbrel::config {
namespace {

bool ring_fits(const Ring& ring)
{
    // An explicit stack: a ring tree can be deeper than the call stack allows.
    std::vector<const Ring*> pending{&ring};
    while (!pending.empty()) {
        const Ring* current = pending.back();
        pending.pop_back();
        if (current->size() > max_per_ring) return false;
        for (auto it = current->rbegin(); it != current->rend(); ++it)
            if (const auto* folder = std::get_if<Folder>(&it->kind)) pending.push_back(&folder->items);
    }
    return true;
}

}  // namespace

Result<void> validate_rings(const std::vector<Hub>& hubs)
{
    const bool all_fit = std::all_of(hubs.begin(), hubs.end(), [](const Hub& hub) { return ring_fits(hub.items); });
    return all_fit ? success() : error(ring_too_full_text);
}

namespace {

// One look-up for both the changing and the reading callers.
template <typename Hubs>
auto find_in(Hubs& hubs, std::string_view id) -> Result<decltype(&hubs.front())>
{
    const auto it = std::find_if(hubs.begin(), hubs.end(), [&](const Hub& hub) { return hub.id == id; });
    if (it == hubs.end()) return error("Unknown hub " + std::string(id));
    return &*it;
}

}  // namespace

Result<Hub*> find_hub(std::vector<Hub>& hubs, std::string_view id) { return find_in(hubs, id); }

Result<const Hub*> find_hub(const std::vector<Hub>& hubs, std::string_view id) { return find_in(hubs, id); }

}  // namespace nimbrel::config
