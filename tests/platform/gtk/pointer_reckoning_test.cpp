#include "platform/gtk/pointer_reckoning.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

using namespace nimbrel::platform::gtk;

namespace {

// Plays Wayland pointer events, as words, and answers where the pointer is reckoned to
// be at the end ("none" if nowhere):
//   enter X,Y   motion X,Y   rel DX,DY   press   release   leave
//   frame@X,Y   the frame's end over a surface of ours whose place is (X, Y)
//   frame       the frame's end over no surface of ours
//   move        one of our surfaces was given a new place; taken: the compositor took it
std::string play(const std::string& events)
{
    PointerReckoning pointer;
    std::istringstream words(events);
    std::string word;
    auto pair = [](const std::string& text, std::size_t from) {
        const auto comma = text.find(',', from);
        return std::pair{std::stod(text.substr(from, comma - from)), std::stod(text.substr(comma + 1))};
    };
    std::uint64_t last_move = 0;
    while (words >> word) {
        if (word == "enter" || word == "motion" || word == "rel") {
            std::string at;
            words >> at;
            const auto [x, y] = pair(at, 0);
            if (word == "enter") pointer.entered(x, y);
            if (word == "motion") pointer.motion(x, y);
            if (word == "rel") pointer.relative_motion(x, y);
        } else if (word == "press" || word == "release") {
            pointer.button(word == "press" ? PointerReckoning::Button::pressed : PointerReckoning::Button::released);
        } else if (word == "leave") {
            pointer.left();
        } else if (word == "frame") {
            pointer.frame(std::nullopt);
        } else if (word.starts_with("frame@")) {
            const auto [x, y] = pair(word, 6);
            pointer.frame(nimbrel::platform::PixelPoint{static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)});
        } else if (word == "move") {
            last_move = pointer.move_sent();
        } else if (word == "taken") {
            pointer.moves_taken(last_move);
        } else {
            ADD_FAILURE() << "no event " << word;
        }
    }
    const auto place = pointer.position();
    if (!place) return "none";
    std::ostringstream out;
    out << place->x << ',' << place->y;
    return out.str();
}

struct Case {
    const char* what;
    std::string events;
    const char* place;
};

// A drag starts with the pointer on an orb whose top-left corner is (100, 100); the
// press is made at (46, 46) on it, (146, 146) on the desktop.
const std::string pressed_on_orb = "enter 46,46 frame@100,100 press frame@100,100 ";

const Case cases[] = {
    {"a surface's coordinates count from its place", "enter 10,20 frame@100,100 motion 15,25 frame@100,100", "115,125"},
    {"nothing is known over no surface of ours", "enter 10,20 frame", "none"},
    {"a leave keeps the last place", "enter 10,20 frame@100,100 leave frame", "110,120"},
    {"without a button, the coordinates stand, not the relative motion besides them (sent after them by KWin)",
     "enter 10,10 frame@100,100 motion 20,20 rel 10,10 frame@100,100", "120,120"},
    // sway: held coordinates count from the place at the press; the orb moved since.
    {"held, relative motion is followed, not coordinates that count from the place at the press",
     pressed_on_orb + "rel 8,4 motion 54,50 frame@100,100 move taken rel 8,4 motion 62,54 frame@108,104", "162,154"},
    {"held, relative motion sent after the coordinates is counted once",
     pressed_on_orb + "motion 54,50 rel 8,4 frame@100,100", "154,150"},
    // KWin's absolute pointer: no relative motion; coordinates count from the place now.
    {"held without relative motion, the coordinates count from the surface's place now",
     pressed_on_orb + "motion 54,50 frame@100,100 move taken motion 54,50 frame@108,104", "162,154"},
    {"held without relative motion, coordinates sent while a move is on its way are not used",
     pressed_on_orb + "motion 54,50 frame@100,100 move motion 62,54 frame@108,104", "154,150"},
    {"and count again once the move is taken",
     pressed_on_orb + "motion 54,50 frame@100,100 move motion 62,54 frame@108,104 taken motion 50,48 frame@108,104",
     "158,152"},
    {"held, relative motion without any motion on the screen (at its edge) is not counted",
     pressed_on_orb + "rel 30,0 frame@100,100", "146,146"},
    {"a press made before the pointer came is not counted",
     "press enter 10,10 frame@100,100 motion 20,20 rel 10,10 frame@100,100", "120,120"},
    {"after the release the coordinates stand again",
     pressed_on_orb + "release frame@100,100 motion 20,20 rel 9,9 frame@300,300", "320,320"},
};

TEST(PointerReckoning, ChoosesWhatStandsFrameByFrame)
{
    for (const auto& c : cases) EXPECT_EQ(play(c.events), c.place) << c.what;
}

}  // namespace
