/*
 * Checks the conversion between configuration text and model, taking its input from fixture files
 * and literals. The reading tests settle which texts are accepted and what the model then holds,
 * including text nested too deeply. The writing tests pin the output against a golden file, check
 * the form of single numbers, and go from text to model and back. The last test holds config_text
 * equal to the general JSON writer, so a change to one layout has to be made in both.
 */
#include <gtest/gtest.h>

#include "config/json_form.hpp"
#include "testing/temp_folder.hpp"

using namespace nimbrel;
using namespace nimbrel::config;
using nimbrel::testing::fixture;
using nimbrel::testing::read_file;

TEST(ConfigReading, FixturesAreUsableOrNotByTheReadingRules)
{
    const struct {
        const char* file;
        bool usable;
    } cases[] = {
        {"full.json", true},
        {"whitespace_around.json", true},
        {"repairs.json", true},
        {"dwell_above_range.json", true},
        {"ring_13_in_folder.json", true},  // readable; the ring check is a separate step
        {"ring_12_everywhere.json", true},
        {"dwell_with_fraction.json", false},
        {"dwell_with_exponent.json", false},
        {"dwell_negative.json", false},
        {"dwell_past_64_bits.json", false},
        {"dwell_string.json", false},
        {"monitor_missing.json", false},
        {"monitor_too_big.json", false},
        {"monitor_float.json", false},
        {"x_string.json", false},
        {"type_link.json", false},
        {"type_missing.json", false},
        {"icon_number.json", false},
        {"path_missing.json", false},
        {"duplicate_key_nested.json", false},
        {"duplicate_key_top.json", false},
        {"byte_order_mark.json", false},
        {"invalid_utf8.json", false},
        {"form_feed_after.json", false},
        {"nbsp_before.json", false},
        {"second_value.json", false},
        {"comment.json", false},
        {"not_an_object.json", false},
        {"empty.json", false},
    };
    for (const auto& c : cases) {
        const auto parsed = parse_config_file(read_file(fixture(c.file)));
        // The error is read only when parsing failed, as there is none to show otherwise.
        EXPECT_EQ(parsed.ok(), c.usable) << c.file << (parsed ? "" : ": " + parsed.error());
    }
}

TEST(ConfigReading, KeepsEveryFieldAndTheKindOfEachEntry)
{
    const auto parsed = parse_config_file(read_file(fixture("full.json")));
    ASSERT_TRUE(parsed) << parsed.error();
    EXPECT_EQ(parsed->dwell_ms, 300u);
    EXPECT_EQ(parsed->accent, "#112233");
    ASSERT_EQ(parsed->hubs.size(), 1u);
    const Hub& hub = parsed->hubs[0];
    EXPECT_EQ(hub.x, 1.0);  // an integer is a valid fraction
    // This is the largest unsigned 32-bit value, so the top of that range is still accepted.
    EXPECT_EQ(hub.monitor, 4294967295u);
    ASSERT_EQ(hub.items.size(), 3u);
    ASSERT_TRUE(hub.items[0].is_folder());  // `type` written last
    // std::get throws when the entry is of the other kind, which is why the folder check before it
    // is an ASSERT.
    EXPECT_EQ(std::get<Folder>(hub.items[0].kind).items[0].name, "Term");
    EXPECT_EQ(hub.items[1].icon, "kept.png");
    EXPECT_EQ(std::get<Shortcut>(hub.items[1].kind).path, "C:\\Users\\me\\Mail.lnk");
    EXPECT_FALSE(hub.items[2].icon.has_value());  // missing icon
}

TEST(ConfigReading, DeepNestingIsRefusedNotACrash)
{
    // One depth is just past the limit; the other could exhaust the stack of a recursive reader
    // that kept no limit. The brackets balance, so depth is the only reason to refuse.
    for (const std::size_t depth : {max_json_depth + 1, std::size_t{200000}}) {
        const std::string text = std::string(depth, '[') + std::string(depth, ']');
        EXPECT_FALSE(read_json(text)) << depth;
    }
    std::string folders = R"({"dwellMs":250,"accent":"","hubs":[{"id":"h","name":"n","x":0,"y":0,"monitor":0,"items":)";
    // Each turn opens an array and an object, so 5000 turns add 10,000 levels.
    for (int i = 0; i < 5000; ++i) folders += R"([{"type":"folder","id":"f","name":"f","items":)";
    EXPECT_FALSE(parse_config_file(folders + "[]"));
}

TEST(ConfigWriting, MatchesTheGoldenTextExactly)
{
    AppConfig config;
    // The name mixes characters that have a short JSON escape, a control character that has none
    // (\x07) and multi-byte UTF-8 text.
    Hub a{"a", "Quote \" back \\ tab \t nl \n bell \x07 \xC3\xA9 \xE2\x9C\x93", 0.5208333333333334, 1e-7, 2, {}};
    a.items.push_back(MenuItem{"f", "Empty", std::nullopt, Folder{}});
    a.items.push_back(MenuItem{"s", "Mail", "i.png", Shortcut{"C:\\Mail.lnk"}});
    config.hubs = {a, Hub{"b", "", 1.5e20, 0.0, 0, {}}, Hub{"c", "c", 100.0, -0.00001, 0, {}}};
    EXPECT_EQ(config_file_text(config), read_file(fixture("../golden.json")));
}

TEST(ConfigWriting, FloatsUseTheShortestRoundTripForm)
{
    // The cases sit on both sides of the switch to exponents: 0.00001 is written plainly but
    // 0.000009 as 9e-6, and 9999999999999998.0 plainly but 1e16 with an exponent. Plain whole
    // numbers keep their ".0", and a positive exponent has no plus sign.
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {0.5208333333333334, "0.5208333333333334"}, {1e-7, "1e-7"}, {1.5e20, "1.5e20"}, {0.0, "0.0"},
        {100.0, "100.0"}, {0.00001, "0.00001"}, {0.000009, "9e-6"}, {1e16, "1e16"},
        {9999999999999998.0, "9999999999999998.0"}, {-2.5, "-2.5"}, {1e300, "1e300"}, {5e-324, "5e-324"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(format_float(c.value), c.text);
        // Exact equality is meant here: the text must read back as the very same double.
        EXPECT_EQ(std::strtod(format_float(c.value).c_str(), nullptr), c.value) << c.text;
    }
    // JSON has no way to write infinity, so null stands in for it.
    EXPECT_EQ(format_float(std::numeric_limits<double>::infinity()), "null");
}

TEST(ConfigWriting, RoundTripsFileToModelToFile)
{
    for (const char* file : {"../golden.json"}) {
        const std::string text = read_file(fixture(file));
        const auto parsed = parse_config_file(text);
        ASSERT_TRUE(parsed) << parsed.error();
        EXPECT_EQ(config_file_text(*parsed), text);
    }
    // A full file loses its unknown keys and gains the null icons, nothing else.
    const auto full = parse_config_file(read_file(fixture("full.json")));
    const std::string written = config_file_text(*full);
    EXPECT_EQ(written.find("extra"), std::string::npos);
    // Compares models and not texts, because the text changes once unknown keys are dropped.
    EXPECT_EQ(parse_config_file(written).value(), full.value());
}

TEST(ConfigText, MatchesTheGeneralWriterInBothLayouts)
{
    AppConfig config;
    // The largest unsigned 64-bit value, which would lose digits if it passed through a double.
    config.dwell_ms = 18446744073709551615u;
    config.accent = "quote \" back \\ tab \t nul-ish \x01 \x1f é ✓";
    // 0.1 + 0.2 is not the double nearest 0.3; its shortest exact form is 0.30000000000000004.
    Hub hub{"id \"1\"", "Name\nline", 0.1 + 0.2, 1e-7, 4294967295u, {}};
    Ring inner{MenuItem{"s", "S", std::string("icon \x7f"), Shortcut{"C:\\Apps\\a.lnk"}}};
    hub.items.push_back(MenuItem{"f", "", std::nullopt, Folder{inner}});
    hub.items.push_back(MenuItem{"e", "Empty", std::nullopt, Folder{}});
    config.hubs = {hub, Hub{"b", "B", 1e21, -0.0, 0, {}}};
    // The default configuration adds the case of an empty hub list.
    for (const auto& c : {config, AppConfig{}})
        for (const Layout layout : {Layout::indented, Layout::compact})
            EXPECT_EQ(config_text(c, layout), write_json(to_json(c), layout));
}
