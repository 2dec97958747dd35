/*
 * Turns hubs, rings and menu entries into ordered JSON and back. Writing walks the tree through
 * the to_json overloads, and the key order of the output is the order of the assignments. Reading
 * starts from text in parse_config_file or from a value already parsed, then goes down from hub to
 * ring to entry, with read_ring and read_item calling each other for nested folders. Each level
 * adds its piece to a place string, so an error can say where it arose, and the first error ends
 * the whole read. Ring sizes are not checked here; the code that loads the file runs
 * validate_rings on the result.
 */
#include "config/json_form.hpp"

#include <limits>

#include "config/key_combination.hpp"
#include "config/rings.hpp"
#include "support/texts.hpp"

namespace nimbrel::config {
namespace {

// An absent text becomes an explicit null, so its key still appears in the output.
Json optional_text(const std::optional<std::string>& text)
{
    return text ? Json(*text) : Json(nullptr);
}

// Reads the fields of one JSON object, naming the place of the first problem it meets.
class FieldReader {
public:
    // Only a reference to the object is kept, so the JSON value must outlive the reader. `where`
    // brings its own separator, as in "hubs[0]: ", because messages are joined straight onto it;
    // for the top level it is empty.
    FieldReader(const Json& object, std::string where) : m_object(object), m_where(std::move(where)) {}

    const Json* find(const char* key) const
    {
        const auto it = m_object.find(key);
        return it == m_object.end() ? nullptr : &*it;
    }

    // The pointer leads into the object that was read, and is never null on success.
    Result<const Json*> require(const char* key) const
    {
        const Json* value = find(key);
        if (!value) return error(ErrorKind::invalid_data, m_where + "missing key \"" + key + "\"");
        return value;
    }

    Result<std::string> text(const char* key) const
    {
        auto value = require(key);
        if (!value) return std::move(value).take_error();
        if (!(*value)->is_string()) return error(ErrorKind::invalid_data, m_where + "\"" + key + "\" must be a string");
        return (*value)->get<std::string>();
    }

    // Integers pass too and are converted, so both 3 and 3.5 are accepted.
    Result<double> number(const char* key) const
    {
        auto value = require(key);
        if (!value) return std::move(value).take_error();
        if (!(*value)->is_number()) return error(ErrorKind::invalid_data, m_where + "\"" + key + "\" must be a number");
        return (*value)->get<double>();
    }

    // A whole number written without fraction or exponent, from 0 to `maximum`.
    Result<std::uint64_t> count(const char* key, std::uint64_t maximum) const
    {
        auto value = require(key);
        if (!value) return std::move(value).take_error();
        // The test is on the stored number type, not only the value: -1, 2.0 and 2e3 are all
        // refused. A Json built in code from a signed int is refused as well, even when it is
        // positive.
        if (!(*value)->is_number_unsigned() || (*value)->get<std::uint64_t>() > maximum)
            return error(ErrorKind::invalid_data, m_where + "\"" + key + "\" must be a whole number from 0 to " +
                                                      std::to_string(maximum) + " without fraction or exponent");
        return (*value)->get<std::uint64_t>();
    }

    // A missing key and a null both read as no text; any other type that is not a string is an
    // error, so a wrong value is not silently dropped.
    Result<std::optional<std::string>> optional_text(const char* key) const
    {
        const Json* value = find(key);
        if (!value || value->is_null()) return std::optional<std::string>{};
        if (!value->is_string())
            return error(ErrorKind::invalid_data, m_where + "\"" + key + "\" must be a string or null");
        return std::optional<std::string>(value->get<std::string>());
    }

    const std::string& where() const { return m_where; }

private:
    const Json& m_object;
    std::string m_where;
};

// Declared ahead because the two readers call each other: a folder entry holds a ring, and a ring
// holds entries.
Result<Ring> read_ring(const Json& value, const std::string& where, std::size_t depth);

Result<MenuItem> read_item(const Json& value, const std::string& where, std::size_t depth)
{
    if (!value.is_object()) return error(ErrorKind::invalid_data, where + "an entry must be an object");
    const FieldReader fields(value, where + ": ");
    // The type is looked up by key before anything else, since it decides whether `path` or
    // `items` is required; its position in the object does not matter.
    NIMBREL_TRY(type, fields.text("type"));
    if (type != "folder" && type != "shortcut")
        return error(ErrorKind::invalid_data, fields.where() + "\"type\" must be \"folder\" or \"shortcut\"");
    MenuItem item;
    NIMBREL_TRY(id, fields.text("id"));
    NIMBREL_TRY(name, fields.text("name"));
    NIMBREL_TRY(icon, fields.optional_text("icon"));
    item.id = std::move(id);
    item.name = std::move(name);
    item.icon = std::move(icon);
    if (type == "shortcut") {
        NIMBREL_TRY(path, fields.text("path"));
        item.kind = Shortcut{std::move(path)};
    } else {
        NIMBREL_TRY(items_value, fields.require("items"));
        // Depth grows only here, on entering a folder. The place grows with it: the second entry
        // inside the third entry of the first hub is named "hubs[0].items[2].items[1]".
        NIMBREL_TRY(items, read_ring(*items_value, where + ".items", depth + 1));
        item.kind = Folder{std::move(items)};
    }
    return item;
}

// A hub's own ring has depth 0, so exactly max_folder_depth levels of folders may be nested in it.
// The check comes before any entry is read, which also bounds the recursion.
Result<Ring> read_ring(const Json& value, const std::string& where, std::size_t depth)
{
    if (depth > max_folder_depth) return error(ErrorKind::invalid_data, where + ": " + tr(folders_too_deep_text));
    if (!value.is_array()) return error(ErrorKind::invalid_data, where + ": must be an array of entries");
    Ring ring;
    ring.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        NIMBREL_TRY(item, read_item(value[i], where + "[" + std::to_string(i) + "]", depth));
        ring.push_back(std::move(item));
    }
    return ring;
}

Result<Hub> read_hub(const Json& value, const std::string& where)
{
    if (!value.is_object()) return error(ErrorKind::invalid_data, where + ": a hub must be an object");
    const FieldReader fields(value, where + ": ");
    Hub hub;
    NIMBREL_TRY(id, fields.text("id"));
    NIMBREL_TRY(name, fields.text("name"));
    NIMBREL_TRY(x, fields.number("x"));
    NIMBREL_TRY(y, fields.number("y"));
    NIMBREL_TRY(monitor, fields.count("monitor", std::numeric_limits<std::uint32_t>::max()));
    NIMBREL_TRY(items_value, fields.require("items"));
    NIMBREL_TRY(items, read_ring(*items_value, where + ".items", 0));
    hub.id = std::move(id);
    hub.name = std::move(name);
    hub.x = x;
    hub.y = y;
    // The cast loses nothing, because count() has already refused anything above the 32-bit
    // maximum.
    hub.monitor = static_cast<std::uint32_t>(monitor);
    hub.items = std::move(items);
    // A shortcut the program cannot use costs that shortcut alone, never the hub.
    if (const Json* shortcut = fields.find("shortcut"); shortcut && shortcut->is_string()) {
        // The canonical spelling is stored, so "shift+ctrl+a" becomes "Ctrl+Shift+A". The later
        // search for a shortcut claimed by two hubs compares plain strings and relies on this.
        if (auto combination = canonical_key_combination(shortcut->get<std::string>())) hub.shortcut = *combination;
    }
    return hub;
}

}  // namespace

Json to_json(const MenuItem& item)
{
    Json out = Json::object();
    if (const auto* folder = std::get_if<Folder>(&item.kind)) {
        out["type"] = "folder";
        out["id"] = item.id;
        out["name"] = item.name;
        out["icon"] = optional_text(item.icon);
        out["items"] = to_json(folder->items);
    } else {
        out["type"] = "shortcut";
        out["id"] = item.id;
        out["name"] = item.name;
        out["path"] = std::get<Shortcut>(item.kind).path;
        out["icon"] = optional_text(item.icon);
    }
    return out;
}

Json to_json(const Ring& ring)
{
    Json out = Json::array();
    for (const auto& item : ring) out.push_back(to_json(item));
    return out;
}

Json to_json(const Hub& hub)
{
    Json out = Json::object();
    out["id"] = hub.id;
    out["name"] = hub.name;
    out["x"] = hub.x;
    out["y"] = hub.y;
    out["monitor"] = hub.monitor;
    // Unlike an icon, a missing shortcut leaves its key out instead of writing null; read_hub
    // takes either as no shortcut.
    if (hub.shortcut) out["shortcut"] = *hub.shortcut;
    out["items"] = to_json(hub.items);
    return out;
}

Json to_json(const AppConfig& config)
{
    Json out = Json::object();
    out["dwellMs"] = config.dwell_ms;
    out["accent"] = config.accent;
    Json hubs = Json::array();
    for (const auto& hub : config.hubs) hubs.push_back(to_json(hub));
    out["hubs"] = std::move(hubs);
    return out;
}

Result<Ring> ring_from_json(const Json& value)
{
    return read_ring(value, "items", 0);
}

Result<Hub> hub_from_json(const Json& value)
{
    return read_hub(value, "hub");
}

// One bad hub fails the whole configuration, while an empty list of hubs is accepted. Any dwell
// time that fits 64 bits passes here; raising a low one to the minimum is left to the repairs made
// after loading.
Result<AppConfig> config_from_json(const Json& value)
{
    if (!value.is_object()) return error(ErrorKind::invalid_data, "the configuration must be a JSON object");
    const FieldReader fields(value, "");
    AppConfig config;
    NIMBREL_TRY(dwell_ms, fields.count("dwellMs", std::numeric_limits<std::uint64_t>::max()));
    NIMBREL_TRY(accent, fields.text("accent"));
    NIMBREL_TRY(hubs_value, fields.require("hubs"));
    if (!hubs_value->is_array()) return error(ErrorKind::invalid_data, "\"hubs\" must be an array");
    config.dwell_ms = dwell_ms;
    config.accent = std::move(accent);
    for (std::size_t i = 0; i < hubs_value->size(); ++i) {
        NIMBREL_TRY(hub, read_hub((*hubs_value)[i], "hubs[" + std::to_string(i) + "]"));
        config.hubs.push_back(std::move(hub));
    }
    return config;
}

Result<AppConfig> parse_config_file(std::string_view text)
{
    NIMBREL_TRY(document, read_json(text));
    return config_from_json(document);
}

}  // namespace nimbrel::config
