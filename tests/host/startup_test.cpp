/*
 * Checks, with the real Linux services and a temporary configuration folder, how the configuration
 * is loaded at start and how an unusable file holds saves back. The loading tests write a file or
 * leave it out, call load_startup_config and compare the answer with what is then on disk. The
 * others give a set-aside record to an AppState, whose change_config runs the save, and follow the
 * record's standing from still in place to kept aside or taken away. The test that needs a folder
 * refusing writes runs in a forked child and reports through its exit code.
 */
#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <regex>

#include "config/config_file.hpp"
#include "config/json_form.hpp"
#include "config/new_hub.hpp"
#include "host/startup.hpp"
#include "platform/linux/linux_services.hpp"
#include "state/app_state.hpp"
#include "testing/temp_folder.hpp"

using namespace nimbrel;
using nimbrel::testing::read_file;
using nimbrel::testing::write_file;

namespace {

// The real services, pointed at a temporary configuration folder.
class Startup : public ::testing::Test {
protected:
    // The last argument, 1, replaces an XDG_CONFIG_HOME inherited from the environment; without it
    // the tests could read and write the user's own configuration.
    void SetUp() override { setenv("XDG_CONFIG_HOME", root.path().c_str(), 1); }
    nimbrel::testing::TempFolder root;
    platform::LinuxServices services;
    // Built from root, so root has to stay declared above it: members are initialised in the order
    // of their declaration.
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
    // A random UUID has a 4 at the start of its third group and 8, 9, a or b at the start of its
    // fourth; the other digits are free.
    EXPECT_TRUE(std::regex_match(hub.id, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")))
        << hub.id;
    // Loading has already written the new hub to disk, so the second start below finds the same id
    // and is no first run.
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
    // The height grows by 0.07 a hub: hub 6 is at 0.25 + 5 * 0.07 = 0.60. Hub 7 would be at 0.67
    // but starts over at 0.22, beside hub 1 rather than on top of it.
    const double expected[] = {0.25, 0.32, 0.39, 0.46, 0.53, 0.60, 0.22, 0.29};
    for (std::size_t n = 1; n <= 8; ++n) {
        const auto hub = config::make_new_hub(services, n);
        EXPECT_EQ(hub->name, "Hub " + std::to_string(n));
        EXPECT_NEAR(hub->y, expected[n - 1], 1e-12) << n;
    }
    EXPECT_NE(config::make_new_hub(services, 1)->id, config::make_new_hub(services, 1)->id);
}

// Runs `body` in a child whose data folder can be made read-only even for root (a
// read-only mount in a mount namespace of its own) and answers how the child ended.
// Without the rights for a namespace, root cannot be refused a write: answers nullopt.
std::optional<int> with_folder_made_read_only_on_demand(const std::filesystem::path& folder,
                                                        const std::function<void(const std::function<void(bool)>&)>& body)
{
    // Mounts and failed checks in the child do not reach the parent, so the exit code carries the
    // result: 0 for passed, 1 for a failed check, 77 for no namespace, 78 for a failed remount.
    const pid_t child = ::fork();
    if (child < 0) return std::nullopt;
    if (child == 0) {
        const bool as_root = ::geteuid() == 0;
        if (as_root) {
            // Marking the whole tree private comes before the tmpfs mount, or a shared tree would
            // pass that mount on to the parent's namespace. The tmpfs hides what the folder held
            // before, so `body` has to write its files itself.
            if (::unshare(CLONE_NEWNS) != 0 || ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                ::mount("tmpfs", folder.c_str(), "tmpfs", 0, "mode=0700") != 0)
                ::_exit(77);
        }
        const auto set_read_only = [&](bool read_only) {
            if (as_root) {
                // A remount changes the flags and keeps the files, so what `body` wrote is still
                // there on both sides of the switch.
                const unsigned long flags = MS_REMOUNT | (read_only ? MS_RDONLY : 0);
                if (::mount("tmpfs", folder.c_str(), "tmpfs", flags, nullptr) != 0) ::_exit(78);
            } else {
                // Read and execute stay, so the file can still be found and read while new entries
                // and renames are refused.
                std::filesystem::permissions(folder, read_only ? std::filesystem::perms::owner_read |
                                                                     std::filesystem::perms::owner_exec
                                                               : std::filesystem::perms::owner_all);
            }
        };
        // A failed ASSERT just returns from `body`, hence the question to HasFailure afterwards.
        // _exit skips the destructors and exit handlers copied from the parent, which still needs
        // what they would clean up.
        body(set_read_only);
        ::_exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 77) return std::nullopt;
    // A child ended by a signal answers 128 plus its number, as shells do: an abort, signal 6,
    // gives 134.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST_F(Startup, AnUnusableFileThatCannotBeKeptAsideIsNeverSavedOver)
{
    // The comma after the hub's closing brace makes this invalid JSON. The layout is the user's
    // own, so comparing bytes would notice a rewrite.
    const std::string users_bytes = "{\n  \"dwellMs\": 250,\n  \"hubs\": [\n    {\"name\": \"Work\",},\n  ]\n}\n";
    const auto folder = file.parent_path();
    // The folder has to exist before the helper can mount over it or change its permissions.
    std::filesystem::create_directories(folder);
    const auto ended = with_folder_made_read_only_on_demand(folder, [&](const auto& set_read_only) {
        write_file(file, users_bytes);
        set_read_only(true);
        auto loaded = host::load_startup_config(services);
        ASSERT_TRUE(loaded);
        ASSERT_TRUE(loaded->set_aside);
        EXPECT_EQ(loaded->set_aside->standing, config::Standing::still_in_place);
        state::AppState state(loaded->config, loaded->set_aside);
        const auto save = [&] {
            return state.change_config([&](config::AppConfig& config) -> Result<void> {
                config.dwell_ms = 400;
                return config::save_config(services, config);
            });
        };

        // Still read-only, then writable but the file cannot be moved: neither saves over it.
        const auto refused = save();
        ASSERT_FALSE(refused);
        EXPECT_NE(refused.error().find("Make its folder writable or move the file away"), std::string::npos)
            << refused.error();
        EXPECT_EQ(read_file(file), users_bytes);
        EXPECT_EQ(state.snapshot_config().dwell_ms, loaded->config.dwell_ms) << "a refused change stays out of memory";

        // Once the folder can be written, the next change keeps the file aside first.
        set_read_only(false);
        ASSERT_TRUE(save());
        const auto aside = state.set_aside();
        ASSERT_TRUE(aside);
        EXPECT_EQ(aside->standing, config::Standing::kept_aside);
        EXPECT_EQ(read_file(aside->kept_as), users_bytes);
        EXPECT_EQ(config::parse_config_file(read_file(file))->dwell_ms, 400u);
        ASSERT_TRUE(save()) << "kept aside once, saves go on as usual";
        // The file now in place is the program's own; setting that one aside as well could cost
        // the user's bytes.
        EXPECT_EQ(read_file(aside->kept_as), users_bytes);
    });
    if (!ended) GTEST_SKIP() << "no mount namespace to be had, and root is refused nothing";
    EXPECT_EQ(*ended, 0);
}

TEST_F(Startup, AnUnusableFileTakenAwayByTheUserNoLongerHoldsSavesBack)
{
    write_file(file, "{,}");
    std::filesystem::permissions(file.parent_path(), std::filesystem::perms::owner_all);
    // The record says the file is in place, but it is removed before the save. The save therefore
    // has to look at the disk again instead of going by the recorded standing.
    config::SetAsideFile unusable{"parse error", {}, config::Standing::still_in_place, file};
    std::filesystem::remove(file);
    state::AppState state(config::AppConfig{}, unusable);
    EXPECT_TRUE(state.change_config([&](config::AppConfig& config) { return config::save_config(services, config); }));
    EXPECT_EQ(state.set_aside()->standing, config::Standing::taken_away);
    EXPECT_TRUE(std::filesystem::exists(file));
}
