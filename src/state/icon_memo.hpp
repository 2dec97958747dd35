#pragma once

#include <cstddef>
#include <filesystem>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "port/port.hpp"

namespace nimbrel::state {

// The icon answers given so far, by path text exactly as asked, so that a path asked
// again costs a look at its cache file's metadata rather than reading and encoding the
// file. An entry holds only for the version of the file it was read from: whoever finds
// it compares the stamp kept with the file's stamp now. Any thread may use it.
class IconMemo {
public:
    struct Entry {
        std::filesystem::path file;  // the cache file the answer was read from
        platform::FileStamp stamp;   // that file's stamp, taken before it was read
        std::string url;             // the answer
    };

    // 256 paths: room for more than twenty full rings, so every icon a user's hubs show
    // stays in memory. Past it the least recently asked go, and memory stays bounded: an
    // answer is a few kilobytes for a theme icon, so about a megabyte in all, and 22 MB
    // at the very most (128-pixel icons that PNG cannot compress at all).
    static constexpr std::size_t default_capacity = 256;

    explicit IconMemo(std::size_t capacity = default_capacity) : m_capacity(capacity) {}
    IconMemo(const IconMemo&) = delete;
    IconMemo& operator=(const IconMemo&) = delete;

    // The entry for `text`, now the most recently used; none when there is none.
    std::shared_ptr<const Entry> find(std::string_view text);
    // Keeps `entry` for `text`, in place of any earlier one, as the most recently used.
    void keep(std::string_view text, Entry entry);
    void forget(std::string_view text);
    std::size_t size() const;

private:
    struct Node {
        std::string text;
        std::shared_ptr<const Entry> entry;
    };

    const std::size_t m_capacity;
    mutable std::mutex m_mutex;
    std::list<Node> m_recent;  // most recently used first
    // Keys view the texts held by the list's nodes, which never move.
    std::unordered_map<std::string_view, std::list<Node>::iterator> m_by_text;
};

}  // namespace nimbrel::state
