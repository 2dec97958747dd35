// The page protocol on the scripted desktop: requests as a page sends them, answers as
// the injected script reads them, through the real host and its command table.
#include "bridge/protocol.hpp"

#include "bridge/injected_script.hpp"
#include "host/host.hpp"
#include "testing/core_fixture.hpp"

using namespace nimbrel;
using config::Json;

namespace {

// Puts a real host over the fixture's state, desktop and services, so a request passes through the
// same entry point as a page's message and its effects can be read from the fixture.
class Protocol : public nimbrel::testing::CoreFixture {
protected:
    host::Host the_host{state, desktop, services};

    // The defaults describe an acceptable sender, the pie window's top document at the program's
    // own address. A test overrides only the part it wants refused.
    std::string send(std::string_view text, std::string_view uri = "nimbrel://app/index.html", bool top_frame = true)
    {
        return the_host.on_page_message({"pie", uri, top_frame, text});
    }
    // Reads the answer back as JSON; `value()` has nothing to give if the host's answer is not
    // itself readable JSON.
    Json answer(std::string_view text) { return config::read_json(send(text)).value(); }

    // A well-formed request one byte past the largest a page may send.
    static std::string oversized()
    {
        // The id comes first, so it can still be recovered although the request as a whole goes
        // unread.
        const std::string start = R"({"id":14,"kind":"invoke","body":{"cmd":"rename_hub","args":{"id":"x","name":")";
        const std::string end = R"("}}})";
        // The filler makes up the exact difference: start, filler and end together are
        // `max_request_bytes` + 1 bytes long, so a limit that was off by one would let it through.
        return start + std::string(bridge::max_request_bytes + 1 - start.size() - end.size(), 'n') + end;
    }

    static std::string deep(std::size_t levels)
    {
        // For 100000 levels this is about 200 KB of brackets, well under the 4 MB limit, so the
        // refusal must come from the depth and not from the size.
        return R"({"id":7,"kind":"invoke","body":{"cmd":"echo","args":)" + std::string(levels, '[') +
               std::string(levels, ']') + "}}";
    }
};

TEST_F(Protocol, EveryRequestIsAnsweredOnceWithItsIdEvenWhenItCannotBeRead)
{
    // The expected id is a `Json` so that it can be null, the answer's id when none can be
    // recovered. A request cut short, one with a duplicate key and one nested too deeply still
    // keep their ids, because without them the page could not tell which call had failed.
    const struct {
        std::string request;
        Json id;
        std::string error_starts;
    } cases[] = {
        {"not json", nullptr, "A request must be JSON: "},
        {R"({"id":3,"kind":"invoke")", 3, "A request must be JSON: "},
        {R"({"id":4,"id":4,"kind":"invoke","body":{"cmd":"get_config"}})", 4, "A request must be JSON: duplicate key"},
        // Deep enough to overflow any recursive reader or writer: refused whole.
        {deep(100000), 7, "A request must be JSON: nesting is too deep"},
        {R"([1,2])", nullptr, "A request needs a kind"},
        {R"({"id":5,"kind":3})", 5, "A request needs a kind"},
        {R"({"id":6,"kind":"invoke","body":{"args":{}}})", 6, "An invoke needs a cmd"},
        {R"({"id":8,"kind":"invoke"})", 8, "An invoke needs a cmd"},
        {R"({"id":9,"kind":"bogus","body":{}})", 9, "Unknown request bogus"},
        {R"({"id":10,"kind":"invoke","body":{"cmd":"nope"}})", 10, "Command nope not found"},
        {R"({"id":11,"kind":"autostart","body":{"action":"toggle"}})", 11, "Unknown autostart action toggle"},
        {R"({"id":12,"kind":"autostart","body":null})", 12, "autostart needs an action"},
        // Refused unread, however well formed.
        {oversized(), 14, "A request may hold at most 4 MB"},
    };
    for (const auto& c : cases) {
        // Each request must give a readable answer, the oversized one included. Only the first 80
        // characters go into a failure message, as that request is over 4 MB long.
        const Json got = answer(c.request);
        EXPECT_EQ(got["type"], "answer") << c.request.substr(0, 80);
        EXPECT_EQ(got["id"], c.id) << c.request.substr(0, 80);
        EXPECT_EQ(got["ok"], false) << c.request.substr(0, 80);
        EXPECT_EQ(got["error"].get<std::string>().rfind(c.error_starts, 0), 0u) << got["error"];
    }
    // The host lives on and answers the next request.
    EXPECT_EQ(answer(R"({"id":13,"kind":"invoke","body":{"cmd":"max_per_ring"}})"),
              config::read_json(R"({"type":"answer","id":13,"ok":true,"value":12})").value());
}

TEST_F(Protocol, OnlyTheProgramsOwnTopDocumentIsHeard)
{
    // `quit` leaves a mark that is easy to read, the exit code, so a refused call that ran all the
    // same would be noticed.
    const std::string request = R"({"id":1,"kind":"invoke","body":{"cmd":"quit"}})";
    for (const char* uri : {"https://example.invalid/", "data:text/html,x", "", "nimbrel://appx/index.html"})
        EXPECT_EQ(send(request, uri), R"({"type":"answer","id":1,"ok":false,)"
                                      R"("error":"Calls are accepted only from the program's own page"})")
            << uri;
    EXPECT_EQ(
        send(request, "nimbrel://app/index.html", false),
        R"({"type":"answer","id":1,"ok":false,"error":"Calls are accepted only from the window's top document"})");
    EXPECT_FALSE(desktop.exit_code) << "no refused call ran";
    // The same request from the accepted sender does run, which shows that the refusals were due
    // to the sender alone.
    send(request);
    EXPECT_EQ(desktop.exit_code, 0);
}

TEST_F(Protocol, ArgumentsGoOnAsTheValueThatArrived)
{
    std::vector<std::string> seen;
    // A protocol object with its own command runner in place of the host's table. The runner notes
    // the arguments it was given, written out compactly, and answers null.
    bridge::PageProtocol protocol(desktop, [&](std::string_view, const Json& args) {
        seen.push_back(config::write_json(args, config::Layout::compact));
        return Result<Json>(Json(nullptr));
    });
    const auto run = [&](std::string_view request) {
        return protocol.handle({"pie", "nimbrel://app/", true, request});
    };
    // The value must keep its key order, while spacing goes and 1.10 is written as 1.1. The first
    // case has a quote and braces inside a string, which would mislead a scan for the closing
    // brace. The last has an `args` nested under `other`, and only the one directly in `body`
    // counts. Missing and null arguments both reach the command as an empty object.
    const struct {
        const char* request;
        const char* args;
    } cases[] = {
        {R"({"id":1,"kind":"invoke","body":{"cmd":"x","args":{"b" : 1.10, "a":"}\"{"}}})", R"({"b":1.1,"a":"}\"{"})"},
        {R"({"kind":"invoke","body":{"args":[1,[2]],"cmd":"x"},"id":2})", "[1,[2]]"},
        {R"( { "body" : { "cmd" : "x" , "args" : "text" } , "kind" : "invoke" } )", R"("text")"},
        // A key written with escapes is the same key.
        {R"({"kind":"invoke","body":{"cmd":"x","\u0061rgs":{"n":1}}})", R"({"n":1})"},
        {R"({"kind":"invoke","body":{"cmd":"x","args":null}})", "{}"},
        {R"({"kind":"invoke","body":{"cmd":"x"}})", "{}"},
        {R"({"kind":"invoke","body":{"cmd":"x","other":{"args":1},"args":2}})", "2"},
    };
    for (const auto& c : cases) {
        seen.clear();
        run(c.request);
        // Asserted before `seen[0]` is read, since a refused request would leave the list empty.
        ASSERT_EQ(seen.size(), 1u) << c.request;
        EXPECT_EQ(seen[0], c.args) << c.request;
    }
}

TEST_F(Protocol, TheDialogAnswersLaterThroughTheWindowThatAsked)
{
    set_hubs({hub("a")});
    // The dialog's answer is delivered to the window that asked, so the pie has to exist first.
    ASSERT_TRUE(call("open_pie", R"({"id":"a","edit":true})").ok);
    // The filter list ends in a bare 7, which is no filter. It must be skipped without spoiling
    // the request, so one filter is expected below.
    const auto ask = [&](int id, bool multiple) {
        return answer(
            R"({"id":)" + std::to_string(id) + R"(,"kind":"dialog","body":{"options":{"multiple":)" +
            (multiple ? "true" : "false") +
            R"(,"directory":false,"title":"Add","filters":[{"name":"Programs","extensions":["exe","lnk"]},7]}}})");
    };
    // The immediate answer holds only a `later` number. The user's choice follows as a separate
    // message with that number in place of the request's id.
    const Json first = ask(1, true);
    EXPECT_EQ(first, config::read_json(R"({"type":"answer","id":1,"ok":true,"later":1})").value());
    ASSERT_EQ(desktop.dialogs.size(), 1u);
    EXPECT_EQ(desktop.dialogs[0].label, "pie");
    EXPECT_EQ(desktop.dialogs[0].options.title, "Add");
    EXPECT_TRUE(desktop.dialogs[0].options.multiple);
    ASSERT_EQ(desktop.dialogs[0].options.filters.size(), 1u);
    EXPECT_EQ(desktop.dialogs[0].options.filters[0].extensions, (std::vector<std::string>{"exe", "lnk"}));
    EXPECT_TRUE(desktop.deliveries.empty()) << "nothing until the user chooses";

    // Three more dialogs stay open side by side, numbered 2 to 4. The first three are answered in
    // the loop and the fourth is kept unanswered.
    ask(2, false);
    ask(3, true);
    ask(4, false);
    // The shape depends on what was asked: with `multiple` the value is an array, without it the
    // first path alone, and no choice at all gives null. The byte \xff is not valid UTF-8, so it
    // is delivered as the replacement character; otherwise the message would not be valid JSON
    // text.
    const struct {
        std::vector<std::string> chosen;
        const char* delivered;
    } cases[] = {
        {{"/a b/ü.exe", "/c\xff.lnk"}, R"({"type":"answer","later":1,"ok":true,"value":["/a b/ü.exe","/c�.lnk"]})"},
        {{"/one", "/two"}, R"({"type":"answer","later":2,"ok":true,"value":"/one"})"},
        {{}, R"({"type":"answer","later":3,"ok":true,"value":null})"},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        desktop.dialogs[i].done(cases[i].chosen);
        ASSERT_EQ(desktop.deliveries.size(), i + 1);
        EXPECT_EQ(desktop.deliveries[i].label, "pie");
        EXPECT_EQ(desktop.deliveries[i].message_json, cases[i].delivered);
    }
    // Calling `done` again must send nothing, as the page has already had its answer for this
    // number.
    desktop.dialogs[0].done(std::vector<std::string>{"/again"});
    EXPECT_EQ(desktop.deliveries.size(), 3u) << "one answer per call";

    // A dialog the desktop lets go of unanswered still ends its call.
    desktop.dialogs.pop_back();
    // Removing the dialog destroyed its callback without a call, and that alone must send the
    // failure, or the page would wait for ever.
    ASSERT_EQ(desktop.deliveries.size(), 4u);
    EXPECT_EQ(desktop.deliveries[3].message_json,
              R"({"type":"answer","later":4,"ok":false,"error":"The host gave no answer"})");

    // A dialog opens where the user last chose files, and says what its button does.
    EXPECT_EQ(desktop.dialogs[0].options.start_folder, std::filesystem::path()) << "the first: the user's home";
    // The label used when the request gives none.
    EXPECT_EQ(desktop.dialogs[0].options.accept_label, "Open");
    answer(R"({"id":6,"kind":"dialog","body":{"options":{"title":"Add","acceptLabel":"Add"}}})");
    EXPECT_EQ(desktop.dialogs.back().options.accept_label, "Add");
    // The two paths lie in different folders; the first one decides where the next dialog starts,
    // hence /home/u/Apps below.
    desktop.dialogs.back().done(std::vector<std::string>{"/home/u/Apps/x.desktop", "/elsewhere/y"});
    answer(R"({"id":7,"kind":"dialog","body":{"options":{}}})");
    EXPECT_EQ(desktop.dialogs.back().options.start_folder, std::filesystem::path("/home/u/Apps"))
        << "the folder of the last choice";
    desktop.dialogs.back().done(std::vector<std::string>{});
    // Counted after the cancelled dialog has delivered its null, so that only a message from the
    // late answer could change the number.
    const std::size_t answered = desktop.deliveries.size();

    // The window closed meanwhile: the answer goes nowhere.
    ask(5, false);
    // The window goes while its dialog is still open, so the callback outlives the window it would
    // answer to.
    ASSERT_TRUE(desktop.close_window("pie"));
    desktop.dialogs.back().done(std::vector<std::string>{"/late"});
    EXPECT_EQ(desktop.deliveries.size(), answered);
}

TEST_F(Protocol, TheSaveDialogOffersANameAndAnswersOnePath)
{
    set_hubs({hub("a")});
    ASSERT_TRUE(call("open_pie", R"({"id":"a","edit":true})").ok);
    // The name is pasted into the JSON as it stands, so it must contain nothing that needs
    // escaping.
    const auto ask = [&](int id, const std::string& name) {
        return answer(R"({"id":)" + std::to_string(id) +
                      R"(,"kind":"dialog","body":{"save":true,"options":{"title":"Export hubs","suggestedName":")" +
                      name + R"(","filters":[{"name":"Nimbrel hubs","extensions":["json"]}]}}})");
    };
    // `save` in the body sends the request to the save dialog, yet the answer takes the same two
    // steps as for opening files.
    EXPECT_EQ(ask(1, "hubs.json"), config::read_json(R"({"type":"answer","id":1,"ok":true,"later":1})").value());
    EXPECT_TRUE(desktop.dialogs.empty()) << "not the open dialog";
    ASSERT_EQ(desktop.save_dialogs.size(), 1u);
    const auto& asked = desktop.save_dialogs[0];
    EXPECT_EQ(asked.label, "pie");
    EXPECT_EQ(asked.options.title, "Export hubs");
    EXPECT_EQ(asked.options.suggested_name, "hubs.json");
    EXPECT_EQ(asked.options.accept_label, "Save");
    ASSERT_EQ(asked.options.filters.size(), 1u);
    EXPECT_EQ(asked.options.filters[0].extensions, std::vector<std::string>{"json"});
    // A suggestion names a file, never a place to write.
    ask(2, "../../.bashrc");
    // Only the last part of the suggested path is kept, so "../../.bashrc" becomes ".bashrc".
    EXPECT_EQ(desktop.save_dialogs[1].options.suggested_name, ".bashrc");
    ask(3, "..");
    // The last part of ".." is no file name, so the suggestion is dropped and the dialog still
    // opens.
    EXPECT_EQ(desktop.save_dialogs[2].options.suggested_name, "");

    // A save dialog answers with a plain string, never an array, and with null when the user
    // cancels.
    desktop.save_dialogs[0].done(std::vector<std::string>{"/home/u/Backups/hubs.json"});
    desktop.save_dialogs[1].done(std::vector<std::string>{});
    desktop.fail("choose_save_path");
    ask(4, "x.json");
    // Dialog 3 is left open, so the three deliveries belong to 1, 2 and 4. A dialog that could not
    // be opened still reports through its `later` number, as a failure.
    ASSERT_EQ(desktop.deliveries.size(), 3u);
    EXPECT_EQ(desktop.deliveries[0].message_json,
              R"({"type":"answer","later":1,"ok":true,"value":"/home/u/Backups/hubs.json"})");
    EXPECT_EQ(desktop.deliveries[1].message_json, R"({"type":"answer","later":2,"ok":true,"value":null})");
    EXPECT_EQ(desktop.deliveries[2].message_json,
              R"({"type":"answer","later":4,"ok":false,"error":"choose_save_path failed"})");
    // The next dialog of either kind opens where the last file went.
    answer(R"({"id":5,"kind":"dialog","body":{"options":{}}})");
    // The remembered folder is shared by both kinds: the file saved from the first dialog decides
    // where this open dialog starts.
    EXPECT_EQ(desktop.dialogs.back().options.start_folder, std::filesystem::path("/home/u/Backups"));
}

TEST_F(Protocol, StartAtSignInIsAskedOfTheDesktop)
{
    // Every action answers with whether the program starts at sign-in once the action is done, so
    // `enable` gives true and `disable` gives false.
    const auto autostart = [&](const char* action) {
        return send(std::string(R"({"id":1,"kind":"autostart","body":{"action":")") + action + "\"}}");
    };
    EXPECT_EQ(autostart("query"), R"({"type":"answer","id":1,"ok":true,"value":false})");
    EXPECT_EQ(autostart("enable"), R"({"type":"answer","id":1,"ok":true,"value":true})");
    EXPECT_TRUE(desktop.sign_in);
    EXPECT_EQ(autostart("query"), R"({"type":"answer","id":1,"ok":true,"value":true})");
    EXPECT_EQ(autostart("disable"), R"({"type":"answer","id":1,"ok":true,"value":false})");
    EXPECT_FALSE(desktop.sign_in);
    // When the desktop fails, its message is the error, and no value is sent.
    desktop.fail("autostart");
    EXPECT_EQ(autostart("enable"), R"({"type":"answer","id":1,"ok":false,"error":"autostart failed"})");
}

TEST(ProtocolMessages, EventsDropsAndTheScriptAreFormedOneWay)
{
    // The payload is already JSON text and goes in as it is, not as a quoted string. An empty
    // payload becomes null, which keeps the message valid JSON.
    EXPECT_EQ(bridge::event_message("config-updated", R"({"a":1})"),
              R"({"type":"event","name":"config-updated","payload":{"a":1}})");
    EXPECT_EQ(bridge::event_message("x", ""), R"({"type":"event","name":"x","payload":null})");
    // Paths go with enter and drop only, whatever the backend saw.
    using platform::DropPhase;
    // The second path ends in a byte that is not valid UTF-8 and must come out as the replacement
    // character.
    const std::vector<std::string> paths{"/a \"b\"", "/c\xfe"};
    // The `over` case is given paths and must leave them out, while a `drop` without any still
    // writes an empty list. Coordinates are written as floating-point numbers, so 12 appears as
    // 12.0.
    const struct {
        platform::FileDrop drop;
        const char* message;
    } drops[] = {
        {{DropPhase::enter, paths, 12, 30.5},
         R"({"type":"drop","phase":"enter","paths":["/a \"b\"","/c�"],"x":12.0,"y":30.5})"},
        {{DropPhase::over, paths, 1, 2}, R"({"type":"drop","phase":"over","x":1.0,"y":2.0})"},
        {{DropPhase::drop, {}, 1, 2}, R"({"type":"drop","phase":"drop","paths":[],"x":1.0,"y":2.0})"},
        {{DropPhase::leave, {}, 0, 0}, R"({"type":"drop","phase":"leave","x":0.0,"y":0.0})"},
    };
    for (const auto& d : drops) EXPECT_EQ(bridge::drop_message(d.drop), d.message);

    // The window's label goes in as a quoted and escaped string, but the second argument goes in
    // as code. With default options idle animations are on; only `held` turns them off here.
    const std::string script = bridge::injected_script("orb-\"1\"", "(deliver) => (text) => {}", {});
    EXPECT_NE(script.find(R"(})("orb-\"1\"", (deliver) => (text) => {}, {"idleAnimations":true});)"),
              std::string::npos);
    const std::string held = bridge::injected_script("x", "c", {.idle_animations = platform::IdleAnimations::held});
    EXPECT_NE(held.find(R"({"idleAnimations":false})"), std::string::npos);

    // An id is found at the start of a request too broken to read, and only there.
    const struct {
        const char* request;
        std::optional<std::uint64_t> id;
    } ids[] = {
        {R"({"id":42,"kind":)", 42},     {R"({"id":42})", 42},
        {R"({"id":4x2})", std::nullopt}, {R"({"kind":"x","id":42})", std::nullopt},
        {R"( {"id":42})", std::nullopt}, {"", std::nullopt},
    };
    // The digits must be followed by a comma or a closing brace, so 4x2 gives no id rather than 4.
    // Even one space before the opening brace is enough for no id to be found.
    for (const auto& c : ids) EXPECT_EQ(bridge::leading_id(c.request), c.id) << c.request;
    // The two are used together when a request cannot be read: the id found at its start goes into
    // the error answer. Invalid bytes in the error text are replaced, as in paths.
    EXPECT_EQ(bridge::error_answer(bridge::leading_id(R"({"id":42,"kind":)"), "gone \xff"),
              R"({"type":"answer","id":42,"ok":false,"error":"gone �"})");
}

}  // namespace
