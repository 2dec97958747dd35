#include "platform/gtk/transport.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

using namespace nimbrel::platform::gtk;
using nlohmann::json;

namespace {

TEST(Transport, ScriptCarriesTheLabelAsAJavaScriptString)
{
    const auto script = transport_script("orb-1</script>\"'\\");
    EXPECT_NE(script.find(R"(const label = "orb-1</script>\"'\\";)"), std::string::npos);
    EXPECT_EQ(script.find("@LABEL@"), std::string::npos);
}

TEST(Transport, RequestsAreReadOrRefused)
{
    auto invoke = parse_page_request(R"({"kind":"invoke","body":{"cmd":"get_config","args":{"a":[1,2]}}})");
    ASSERT_TRUE(invoke.ok());
    EXPECT_EQ(invoke->kind, "invoke");
    auto call = parse_invocation(invoke->body_json);
    ASSERT_TRUE(call.ok());
    EXPECT_EQ(call->command, "get_config");
    EXPECT_EQ(json::parse(call->args_json), json::parse(R"({"a":[1,2]})"));

    EXPECT_EQ(parse_invocation(R"({"cmd":"x"})")->args_json, "{}");
    EXPECT_EQ(parse_invocation(R"({"cmd":"x","args":null})")->args_json, "{}");
    EXPECT_EQ(parse_page_request(R"({"kind":"autostart"})")->body_json, "null");

    for (const char* bad : {"", "not json", "[]", R"({"body":{}})", R"({"kind":3})"})
        EXPECT_FALSE(parse_page_request(bad).ok()) << bad;
    for (const char* bad : {"null", "{}", R"({"cmd":1})", R"({"args":{}})"})
        EXPECT_FALSE(parse_invocation(bad).ok()) << bad;
}

TEST(Transport, RepliesAreJsonTheScriptCanRead)
{
    EXPECT_EQ(json::parse(reply_value(R"({"x":[1]})")), json::parse(R"({"ok":true,"value":{"x":[1]}})"));
    EXPECT_EQ(json::parse(reply_value("null")), json::parse(R"({"ok":true,"value":null})"));
    EXPECT_EQ(json::parse(reply_error("Unknown hub \"a\"")),
              json::parse(R"({"ok":false,"error":"Unknown hub \"a\""})"));
    // An error text from the system that is not UTF-8 still makes a readable reply.
    const auto broken = json::parse(reply_error("bad \xff byte"));
    EXPECT_EQ(broken["error"], "bad \xEF\xBF\xBD byte");
}

}  // namespace
