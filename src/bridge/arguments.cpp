/*
 * Turns the JSON arguments of one command into typed values, or into an invalid_argument error
 * that names the key and the command. Required values go through one lookup that fails on a
 * missing key, and then through a strict type check that converts nothing between strings, numbers
 * and booleans. Optional values do their own lookup, where a missing key and null mean the same.
 * Rings, hubs and input shapes build on the same lookup and error text, so rejections read alike.
 */
#include "bridge/arguments.hpp"

#include <cmath>
#include <limits>

#include "config/json_form.hpp"

namespace nimbrel::bridge {
namespace {

// How a wrong value looks, for the rejection text.
std::string describe(const config::Json& value)
{
    // Numbers are quoted with their value, since being negative, fractional or too large may be
    // the reason for the rejection. Strings, arrays and objects are named by kind only, which
    // keeps the message short however large the value is.
    switch (value.type()) {
        case config::Json::value_t::number_float:
            return "the number " + config::format_float(value.get<double>());
        case config::Json::value_t::number_integer:
        case config::Json::value_t::number_unsigned:
            return "the number " + value.dump();
        case config::Json::value_t::string:
            return "a string";
        case config::Json::value_t::boolean:
            return value.get<bool>() ? "true" : "false";
        case config::Json::value_t::array:
            return "an array";
        case config::Json::value_t::object:
            return "an object";
        default:
            return "null";
    }
}

}  // namespace

// Arguments that are not an object count as having no keys. A key holding null is found, so a
// required value of null fails later as a wrong type and not as missing. The pointer refers into
// m_object and must not outlive it.
Result<const config::Json*> Arguments::find(const char* key) const
{
    const auto it = m_object.is_object() ? m_object.find(key) : m_object.end();
    if (it == m_object.end())
        return error(ErrorKind::invalid_argument, "invalid args `" + std::string(key) + "` for command `" + m_command +
                                                      "`: command " + m_command + " missing required key " + key);
    return &*it;
}

Error Arguments::mismatch(const char* key, const std::string& description) const
{
    return error(ErrorKind::invalid_argument,
                 "invalid args `" + std::string(key) + "` for command `" + m_command + "`: " + description);
}

Result<std::string> Arguments::text(const char* key) const
{
    NIMBREL_TRY(value, find(key));
    if (!value->is_string()) return mismatch(key, "expected a string, found " + describe(*value));
    return value->get<std::string>();
}

Result<std::optional<std::string>> Arguments::optional_text(const char* key) const
{
    const auto it = m_object.is_object() ? m_object.find(key) : m_object.end();
    // An empty string is a present value and stays distinct from nullopt.
    if (it == m_object.end() || it->is_null()) return std::optional<std::string>();
    if (!it->is_string()) return mismatch(key, "expected a string, found " + describe(*it));
    return std::optional<std::string>(it->get<std::string>());
}

Result<std::uint64_t> Arguments::count(const char* key) const
{
    NIMBREL_TRY(value, find(key));
    // The test is on how the number is stored, not on its value: 3 passes, while -1 and 3.0 are
    // refused. A Json made in C++ from a signed int is refused too, even when it is positive.
    if (!value->is_number_unsigned())
        return mismatch(key,
                        "expected a whole number from 0 to 18446744073709551615 written without a decimal "
                        "point or exponent, found " +
                            describe(*value));
    return value->get<std::uint64_t>();
}

Result<double> Arguments::fraction(const char* key) const
{
    NIMBREL_TRY(value, find(key));
    // Whole numbers are accepted as well, so 1 becomes 1.0. No range is applied here.
    if (!value->is_number()) return mismatch(key, "expected a number, found " + describe(*value));
    return value->get<double>();
}

Result<std::uint32_t> Arguments::monitor_index(const char* key) const
{
    NIMBREL_TRY(value, find(key));
    // The limit is compared in 64 bits before the cast, because 4294967296 would otherwise wrap
    // round to index 0.
    if (!value->is_number_unsigned() || value->get<std::uint64_t>() > std::numeric_limits<std::uint32_t>::max())
        return mismatch(key,
                        "expected a whole number from 0 to 4294967295 written without a decimal point or "
                        "exponent, found " +
                            describe(*value));
    return static_cast<std::uint32_t>(value->get<std::uint64_t>());
}

Result<bool> Arguments::flag(const char* key) const
{
    NIMBREL_TRY(value, find(key));
    if (!value->is_boolean()) return mismatch(key, "expected true or false, found " + describe(*value));
    return value->get<bool>();
}

Result<bool> Arguments::optional_flag(const char* key) const
{
    const auto it = m_object.is_object() ? m_object.find(key) : m_object.end();
    // Absent and null both read as false, so a caller cannot tell them from a false that was sent.
    if (it == m_object.end() || it->is_null()) return false;
    if (!it->is_boolean()) return mismatch(key, "expected true or false, found " + describe(*it));
    return it->get<bool>();
}

Result<config::Ring> Arguments::ring(const char* key) const
{
    NIMBREL_TRY(value, find(key));
    auto ring = config::ring_from_json(*value);
    // The ring reader's own reason becomes the description, with the key and command put in front
    // of it.
    if (!ring) return mismatch(key, ring.error());
    return ring;
}

Result<config::Hub> Arguments::hub(const char* key) const
{
    NIMBREL_TRY(value, find(key));
    auto hub = config::hub_from_json(*value);
    if (!hub) return mismatch(key, hub.error());
    return hub;
}

Result<platform::InputShape> Arguments::shape_parts(const char* discs_key, const char* rects_key) const
{
    platform::InputShape shape = platform::InputShape::nothing();
    // Each part is an object of finite, non-negative numbers under the given names.
    const auto read_parts = [&](const char* key, std::initializer_list<const char*> names, auto&& add) -> Result<void> {
        NIMBREL_TRY(value, find(key));
        if (!value->is_array()) return mismatch(key, "expected an array, found " + describe(*value));
        // Checked before the loop, so an overlong list is refused without reading a single part.
        if (value->size() > most_shape_parts)
            return mismatch(key, "expected at most " + std::to_string(most_shape_parts) + " parts, found " +
                                     std::to_string(value->size()));
        for (const auto& part : *value) {
            std::vector<double> numbers;
            for (const char* name : names) {
                // A part that is not an object yields end() and is reported under the first name,
                // so a disc given as 5 is rejected for `x`. The end() test has to come first, as
                // the later ones dereference the iterator.
                const auto it = part.is_object() ? part.find(name) : part.end();
                if (it == part.end() || !it->is_number() || !std::isfinite(it->get<double>()) || it->get<double>() < 0)
                    return mismatch(key,
                                    std::string("expected parts with a finite number `") + name + "` of 0 or more");
                numbers.push_back(it->get<double>());
            }
            // The numbers arrive in the order of `names`, and the callbacks below pick them by
            // position, so a name list and its callback must change together.
            add(numbers);
        }
        return success();
    };
    // A disc {"x":10,"y":20,"r":5} arrives as n = {10, 20, 5}. An empty array is valid and adds no
    // parts. Discs are read first, so when both lists are wrong the error is about the discs.
    NIMBREL_CHECK(read_parts(discs_key, {"x", "y", "r"}, [&](const auto& n) {
        shape.discs.push_back({n[0], n[1], n[2]});
    }));
    NIMBREL_CHECK(read_parts(rects_key, {"x", "y", "width", "height"}, [&](const auto& n) {
        shape.rects.push_back({n[0], n[1], n[2], n[3]});
    }));
    return shape;
}

}  // namespace nimbrel::bridge
