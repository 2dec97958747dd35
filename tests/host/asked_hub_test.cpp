/*
 * Checks how a later start of the program that asks for a hub is answered by the copy already
 * running. The first test gives the host texts and looks at the id or the kind of refusal that
 * comes back. The second sends the request through the scripted desktop and follows it to the pie
 * window, its session and the keyboard focus. Both work on the four hubs made in `SetUp`.
 */
#include "host/asked_hub.hpp"

#include "host/host.hpp"
#include "testing/core_fixture.hpp"

using namespace nimbrel;

namespace {

class AskedHub : public nimbrel::testing::CoreFixture {
protected:
    host::Host the_host{state, desktop, services};

    // Two hubs share the name Twin, so that name alone cannot pick one, though either id still
    // can.
    void SetUp() override
    {
        auto work = hub("11111111-1111-4111-8111-111111111111");
        work.name = "Work";
        auto twin_a = hub("22222222-2222-4222-8222-222222222222");
        twin_a.name = "Twin";
        auto twin_b = hub("33333333-3333-4333-8333-333333333333");
        twin_b.name = "Twin";
        // A hub may be named like another hub's id: the id wins.
        auto odd = hub("44444444-4444-4444-8444-444444444444");
        odd.name = "11111111-1111-4111-8111-111111111111";
        set_hubs({work, twin_a, twin_b, odd});
    }
};

}  // namespace

TEST_F(AskedHub, AnIdOrAnExactNameNamesOneHubAndNothingElseDoes)
{
    // `hub` holds the id expected on success; when it is empty, `refused` is the kind of error
    // expected instead.
    struct Case {
        std::string asked;
        std::optional<std::string> hub;
        ErrorKind refused = ErrorKind::failed;
    };
    // Names match whole and exactly, so a different case, a leading space or a missing letter
    // finds nothing. A shared name is refused as `already_exists` instead of picking one of the
    // twins. Empty text, invalid UTF-8 and text one byte over the limit are refused as invalid.
    const std::vector<Case> cases = {
        {"Work", "11111111-1111-4111-8111-111111111111"},
        {"33333333-3333-4333-8333-333333333333", "33333333-3333-4333-8333-333333333333"},
        {"11111111-1111-4111-8111-111111111111", "11111111-1111-4111-8111-111111111111"},
        {"work", std::nullopt, ErrorKind::not_found},
        {" Work", std::nullopt, ErrorKind::not_found},
        {"Wor", std::nullopt, ErrorKind::not_found},
        {"../../config.json", std::nullopt, ErrorKind::not_found},
        {"Twin", std::nullopt, ErrorKind::already_exists},
        {"", std::nullopt, ErrorKind::invalid_argument},
        {"\xff\xfe", std::nullopt, ErrorKind::invalid_argument},
        {std::string(platform::max_asked_hub_bytes + 1, 'W'), std::nullopt, ErrorKind::invalid_argument},
    };
    for (const auto& each : cases) {
        const auto answer = the_host.hub_asked_by_later_start(each.asked);
        if (each.hub) {
            ASSERT_TRUE(answer.ok()) << each.asked << ": " << answer.error();
            EXPECT_EQ(*answer, *each.hub);
        } else {
            ASSERT_FALSE(answer.ok()) << each.asked;
            EXPECT_EQ(answer.kind(), each.refused) << each.asked;
            EXPECT_FALSE(answer.error().empty());
        }
    }
    EXPECT_EQ(host::asked_hub_refusal(ErrorKind::not_found, "Play"),
              "Nimbrel has no hub named \"Play\", nor one with that id");
}

// Asked for a hub, the running copy opens its pie as the hub's shortcut would: shown
// over the orb with the keyboard focus, and the focus handed back when it closes. An
// unknown hub changes nothing.
TEST_F(AskedHub, OpensThePieWithTheFocusAsTheShortcutDoesAndAnUnknownOneChangesNothing)
{
    ASSERT_TRUE(the_host.start(false));
    // Lets the tasks left by the start run first, so that they do not add to the calls counted
    // below.
    desktop.run_tasks(std::chrono::seconds(5));
    desktop.focus_elsewhere();
    // The counts are taken after the focus has moved away, so any difference later comes from the
    // unknown request itself.
    const auto calls_before = desktop.calls.size();
    const auto broadcasts_before = desktop.broadcasts.size();
    EXPECT_EQ(desktop.later_start_asks_for("Play", the_host).kind(), ErrorKind::not_found);
    EXPECT_EQ(desktop.calls.size(), calls_before) << "no window work for an unknown hub";
    EXPECT_EQ(desktop.broadcasts.size(), broadcasts_before);
    EXPECT_TRUE(desktop.focused_elsewhere());

    ASSERT_TRUE(desktop.later_start_asks_for("Work", the_host));
    const auto* pie = desktop.window("pie");
    ASSERT_TRUE(pie);
    EXPECT_TRUE(pie->visible);
    EXPECT_TRUE(pie->focused);
    const auto session = state.pie_session();
    ASSERT_TRUE(session);
    EXPECT_EQ(session->hub.name, "Work");
    // Opened for use and not for editing.
    EXPECT_FALSE(session->edit);
    // Hiding the pie is what must give the focus back to where `focus_elsewhere` had put it.
    ASSERT_TRUE(desktop.hide_window("pie"));
    EXPECT_TRUE(desktop.focused_elsewhere()) << "the focus went back where it was";
}
