#include <gtest/gtest.h>

#include <regex>

#include "config/config_file.hpp"
#include "config/json_form.hpp"
#include "config/new_hub.hpp"
#include "host/startup.hpp"
#include "platform/linux/linux_services.hpp"
#include "testing/temp_folder.hpp"

using namespace nimbrel;
using nimbrel::testing::read_file;
using nimbrel::testing::write_file;

namespace {

// The real services, pointed at a temporary configuration folder.
class Startup : public ::testing::Test {
protected:
    void SetUp() override { setenv("XDG_CONFIG_HOME", root.path().c_str(), 1); }
    nimbrel::testing::TempFolder root;
    platform::LinuxServices services;
    std::filesystem::path file = root.path() / "Nimbrel" / "config.json";
};

}  // namespace

TEST_F(Startup, FirstRunAddsHubOneWithARandomVersion4Id)
{
    const auto loaded = host::load_startup_config(services);
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(loaded->first_run);
    ASSERT_EQ(loaded->config.hubs.size(), 1u);
    const auto& hub = loaded->config.hubs[0];
    EXPECT_EQ(hub.name, "Hub 1");
    EXPECT_EQ(hub.x, 0.82);
    EXPECT_EQ(hub.y, 0.25);
    EXPECT_TRUE(std::regex_match(hub.id, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")))
        << hub.id;
    EXPECT_EQ(config::parse_config_file(read_file(file)).value(), loaded->config);

    const auto again = host::load_startup_config(services);
    EXPECT_FALSE(again->first_run);
    EXPECT_EQ(again->config, loaded->config);
}

TEST_F(Startup, AnEmptyHubListIsAFirstRunAndTheOtherSettingsStay)
{
    write_file(file, R"({"dwellMs": 400, "accent": "#000000", "hubs": []})");
    const auto loaded = host::load_startup_config(services);
    EXPECT_TRUE(loaded->first_run);
    EXPECT_EQ(loaded->config.dwell_ms, 400u);
    EXPECT_EQ(loaded->config.hubs.size(), 1u);
}

TEST_F(Startup, NewHubsStepDownTheRightHandSide)
{
    const double expected[] = {0.25, 0.32, 0.39, 0.46, 0.53, 0.60, 0.22, 0.29};
    for (std::size_t n = 1; n <= 8; ++n) {
        const auto hub = config::make_new_hub(services, n);
        EXPECT_EQ(hub->name, "Hub " + std::to_string(n));
        EXPECT_NEAR(hub->y, expected[n - 1], 1e-12) << n;
    }
    EXPECT_NE(config::make_new_hub(services, 1)->id, config::make_new_hub(services, 1)->id);
}
