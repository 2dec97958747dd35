/*
 * Turns text into a Json tree through parser events. read_json refuses a byte-order mark, then
 * hands the text to sax_parse, which reports values, keys and container starts and ends to
 * StrictBuilder. The builder keeps a stack of open containers, hangs each new value on the
 * innermost one and stops the parse by returning false. The first reason it recorded becomes the
 * error; on success the finished root is moved out. A builder serves one parse, since nothing
 * resets its state.
 */
#include <unordered_set>
#include <vector>

#include "config/json_text.hpp"

namespace nimbrel::config {
namespace {

// Builds the document from parser events so that we see what a plain parse hides:
// a key given twice, and nesting deep enough to exhaust the stack of later readers.
class StrictBuilder : public nlohmann::json_sax<Json> {
public:
    Json root;
    std::string failure;

    bool null() override { return add(Json(nullptr)); }
    bool boolean(bool value) override { return add(Json(value)); }
    bool number_integer(number_integer_t value) override { return add(Json(value)); }
    bool number_unsigned(number_unsigned_t value) override { return add(Json(value)); }
    bool number_float(number_float_t value, const string_t&) override { return add(Json(value)); }
    bool string(string_t& value) override { return add(Json(std::move(value))); }
    bool binary(binary_t&) override { return fail("binary values are not JSON"); }

    bool start_object(std::size_t) override { return open(Json::object()); }
    bool start_array(std::size_t) override { return open(Json::array()); }
    bool end_object() override { return close(); }
    bool end_array() override { return close(); }

    bool key(string_t& name) override
    {
        // Names are compared within one object only, so {"a":{"a":1}} passes. insert copies the
        // name, which leaves it intact for the message and for the move below.
        if (!m_frames.back().keys.insert(name).second) return fail("duplicate key \"" + name + "\"");
        m_pending_key = std::move(name);
        return true;
    }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& problem) override
    {
        return fail(problem.what());
    }

private:
    struct Frame {
        // Points into the tree under root. It stays valid because only the innermost open
        // container grows: the parent's storage does not move until this frame is popped.
        Json* container;
        std::unordered_set<std::string> keys;
    };

    bool fail(std::string text)
    {
        if (failure.empty()) failure = std::move(text);
        return false;
    }

    Json* place(Json value)
    {
        if (m_frames.empty()) {
            root = std::move(value);
            return &root;
        }
        Json& parent = *m_frames.back().container;
        if (parent.is_array()) {
            parent.push_back(std::move(value));
            return &parent.back();
        }
        // The key event came just before this value. A nested object may overwrite m_pending_key
        // afterwards, because the name is stored here first.
        return &(parent[m_pending_key] = std::move(value));
    }

    bool add(Json value)
    {
        place(std::move(value));
        return true;
    }

    bool open(Json container)
    {
        // Checked before the container is placed: with the limit at 512, the 512th open level is
        // accepted and the 513th ends the parse.
        if (m_frames.size() >= max_json_depth) return fail("nesting is too deep");
        m_frames.push_back(Frame{place(std::move(container)), {}});
        return true;
    }

    bool close()
    {
        m_frames.pop_back();
        return true;
    }

    std::vector<Frame> m_frames;
    std::string m_pending_key;
};

}  // namespace

Result<Json> read_json(std::string_view text)
{
    // The parser would skip a byte-order mark silently; a file that has one is refused.
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        return error(ErrorKind::invalid_data, "the text starts with a byte-order mark");
    StrictBuilder builder;
    bool parsed = false;
    try {
        // The last two arguments make text after the value an error and refuse comments.
        parsed =
            Json::sax_parse(text.begin(), text.end(), &builder, nlohmann::detail::input_format_t::json, true, false);
    } catch (const std::exception& problem) {
        return error(ErrorKind::invalid_data, problem.what());
    }
    if (!parsed)
        return error(ErrorKind::invalid_data, builder.failure.empty() ? "the text is not valid JSON" : builder.failure);
    return std::move(builder.root);
}

}  // namespace nimbrel::config
