// The configuration's text written straight from the model, in the layout of
// write_json(to_json(config)): the file and every `config-updated` are written here,
// so no JSON tree is built for them.
#include "config/json_form.hpp"

namespace nimbrel::config {
namespace {

// Appends the model to a string in one pass. A value that is an object or array calls open(), then
// key() or element() before each member, then close(). One m_empty flag is enough for any nesting,
// because close() leaves it false: the container around the closed one has at least that member.
class ModelWriter {
public:
    ModelWriter(std::string& out, Layout layout) : m_out(out), m_indented(layout == Layout::indented) {}

    // Keys are written in the order in which to_json() adds them; a change to one side needs the
    // same change in the other.
    void config(const AppConfig& config)
    {
        open('{');
        key("dwellMs");
        m_out += std::to_string(config.dwell_ms);
        key("accent");
        write_json_string(m_out, config.accent);
        key("hubs");
        open('[');
        for (const Hub& hub : config.hubs) {
            element();
            this->hub(hub);
        }
        close(']');
        close('}');
    }

    void hub(const Hub& hub)
    {
        open('{');
        key("id");
        write_json_string(m_out, hub.id);
        key("name");
        write_json_string(m_out, hub.name);
        key("x");
        m_out += format_float(hub.x);
        key("y");
        m_out += format_float(hub.y);
        key("monitor");
        m_out += std::to_string(hub.monitor);
        // A hub without a shortcut has no "shortcut" key at all, unlike an item's missing icon,
        // which is written as null.
        if (hub.shortcut) {
            key("shortcut");
            write_json_string(m_out, *hub.shortcut);
        }
        key("items");
        ring(hub.items);
        close('}');
    }

private:
    void ring(const Ring& ring)
    {
        open('[');
        for (const MenuItem& item : ring) {
            element();
            this->item(item);
        }
        close(']');
    }

    void item(const MenuItem& item)
    {
        open('{');
        const auto* folder = std::get_if<Folder>(&item.kind);
        key("type");
        m_out += folder ? "\"folder\"" : "\"shortcut\"";
        key("id");
        write_json_string(m_out, item.id);
        key("name");
        write_json_string(m_out, item.name);
        // The icon comes before a folder's items but after a shortcut's path, as in to_json().
        if (folder) {
            icon(item.icon);
            key("items");
            ring(folder->items);
        } else {
            key("path");
            write_json_string(m_out, std::get<Shortcut>(item.kind).path);
            icon(item.icon);
        }
        close('}');
    }

    void icon(const std::optional<std::string>& icon)
    {
        key("icon");
        if (icon)
            write_json_string(m_out, *icon);
        else
            m_out += "null";
    }

    // Containers: a line break and indentation before each member and before the
    // closing bracket of a non-empty one, a comma between members.
    void open(char bracket)
    {
        m_out += bracket;
        ++m_depth;
        m_empty = true;
    }

    void close(char bracket)
    {
        --m_depth;
        // An empty container closes on the same line, as in "hubs": [], while a filled one gets
        // its bracket on a line of its own.
        if (!m_empty) new_line();
        m_out += bracket;
        m_empty = false;
    }

    void element()
    {
        // The first member finds m_empty true and gets no comma; each later one puts the comma
        // before its line break, so none trails after the last.
        if (!m_empty) m_out += ',';
        m_empty = false;
        new_line();
    }

    void key(std::string_view name)
    {
        // The name goes out without escaping, so it must hold no quote, backslash or control
        // character. The caller writes the value straight after it.
        element();
        m_out += '"';
        m_out += name;
        m_out += m_indented ? "\": " : "\":";
    }

    void new_line()
    {
        if (!m_indented) return;
        m_out += '\n';
        // Two spaces a level: a key of a hub sits at depth 3, inside the configuration, the list
        // and the hub, and gets six.
        m_out.append(static_cast<std::size_t>(m_depth) * 2, ' ');
    }

    std::string& m_out;
    bool m_indented;
    int m_depth = 0;
    bool m_empty = true;
};

}  // namespace

std::string config_text(const AppConfig& config, Layout layout)
{
    std::string out;
    // Only a starting capacity; a longer text still grows the string.
    out.reserve(4096);
    ModelWriter(out, layout).config(config);
    return out;
}

std::string config_file_text(const AppConfig& config) { return config_text(config, Layout::indented); }

}  // namespace nimbrel::config
