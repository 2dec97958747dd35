#include "config/rings.hpp"

#include <algorithm>

#include "support/texts.hpp"
#include "support/utf8.hpp"

namespace nimbrel::config {
namespace {

// (512 - 5) / 2 gives 253 in whole numbers. A change to the JSON depth limit stops the build here
// until the message text is changed too.
static_assert(max_folder_depth == 253, "folders_too_deep_text names the limit");

Result<void> ring_fits(const Ring& ring)
{
    // An explicit stack: a ring tree can be deeper than the call stack allows.
    std::vector<std::pair<const Ring*, std::size_t>> pending{{&ring, 0}};
    while (!pending.empty()) {
        const auto [current, depth] = pending.back();
        pending.pop_back();
        if (current->size() > max_per_ring) return error(ErrorKind::invalid_argument, tr(ring_too_full_text));
        if (depth > max_folder_depth) return error(ErrorKind::invalid_argument, tr(folders_too_deep_text));
        for (auto it = current->rbegin(); it != current->rend(); ++it)
            if (const auto* folder = std::get_if<Folder>(&it->kind)) pending.emplace_back(&folder->items, depth + 1);
    }
    return success();
}

}  // namespace

Result<void> validate_rings(const std::vector<Hub>& hubs)
{
    for (const Hub& hub : hubs) NIMBREL_CHECK(ring_fits(hub.items));
    return success();
}

namespace {

// One look-up for both the changing and the reading callers.
template <typename Hubs>
auto find_in(Hubs& hubs, std::string_view id) -> Result<decltype(&hubs.front())>
{
    const auto it = std::find_if(hubs.begin(), hubs.end(), [&](const Hub& hub) { return hub.id == id; });
    if (it == hubs.end()) return error(ErrorKind::not_found, filled(tr("Unknown hub %s"), {excerpt(id)}));
    return &*it;
}

}  // namespace

Result<Hub*> find_hub(std::vector<Hub>& hubs, std::string_view id)
{
    return find_in(hubs, id);
}

Result<const Hub*> find_hub(const std::vector<Hub>& hubs, std::string_view id)
{
    return find_in(hubs, id);
}

}  // namespace nimbrel::config
