#include "platform/gtk/drop_sequence.hpp"

#include <gtest/gtest.h>

#include <sstream>

using namespace nimbrel::platform::gtk;

namespace {

// Plays native drag events, one letter each, and writes down what the page is told:
//   m  motion (at x = 10 × its index)     p  the asked-for paths arrive
//   l  leave                              s  a leave's grace time passes
//   d  drop                               r  the dropped paths arrive
std::string play(const std::string& events)
{
    DropSequence drag;
    std::vector<DropMessage> out;
    std::vector<std::string> asked;
    for (std::size_t i = 0; i < events.size(); ++i) {
        const int x = static_cast<int>(i) * 10;
        switch (events[i]) {
            case 'm':
                if (drag.motion(x, 5, out)) asked.push_back("ask@" + std::to_string(x));
                break;
            case 'p':
                drag.paths_arrived({"/home/u/a.desktop", "/home/u/b c.txt"}, out);
                break;
            case 'l':
                drag.leave();
                break;
            case 's':
                drag.leave_settled(out);
                break;
            case 'd':
                drag.drop(x, 7);
                break;
            case 'r':
                drag.dropped({"/home/u/a.desktop"}, out);
                break;
        }
    }
    std::ostringstream told;
    for (const auto& a : asked) told << a << ' ';
    for (const auto& m : out) {
        constexpr const char* names[] = {"enter", "over", "drop", "leave"};
        told << names[static_cast<int>(m.phase)] << '@' << m.x << ',' << m.y;
        if (m.paths) told << '[' << m.paths->size() << ']';
        told << ' ';
    }
    return told.str();
}

TEST(DropSequence, ThePageSeesEnterOverThenDropOrLeave)
{
    const std::pair<const char*, const char*> cases[] = {
        // Enter waits for the paths, then every motion is an over.
        {"mpmm", "ask@0 enter@0,5[2] over@20,5 over@30,5 "},
        // Leaving for good: the leave is told once its grace time has passed.
        {"mpmls", "ask@0 enter@0,5[2] over@20,5 leave@20,5 "},
        // GTK's leave right before a drop is never told.
        {"mpmldr", "ask@0 enter@0,5[2] over@20,5 drop@40,7[1] "},
        {"mpmldsr", "ask@0 enter@0,5[2] over@20,5 drop@40,7[1] "},
        // Dropped before the first paths arrived: enter comes with the drop.
        {"mdr", "ask@0 enter@10,7[1] drop@10,7[1] "},
        {"mdpr", "ask@0 enter@10,7[1] drop@10,7[1] "},
        // Back in before the grace time passed: the same drag goes on.
        {"mplms", "ask@0 enter@0,5[2] over@30,5 "},
        // Left before the paths came: nothing was told, so nothing is taken back,
        // and paths that come late belong to no drag.
        {"mlsp", "ask@0 "},
        // A new drag after one ended asks for its paths again.
        {"mplsmp", "ask@0 ask@40 enter@0,5[2] leave@0,5 enter@40,5[2] "},
        // A leave without any drag of files is ignored.
        {"ls", ""},
    };
    for (const auto& [events, expected] : cases) EXPECT_EQ(play(events), expected) << events;
}

}  // namespace
