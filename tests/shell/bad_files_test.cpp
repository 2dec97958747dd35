// Files the user drops or picks that would stall a careless reader: a desktop entry
// whose icon is a FIFO, a desktop entry of gigabytes. Every service answers at once.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <future>

#include "platform/gtk/gtk_toolkit.hpp"
#include "platform/linux/linux_services.hpp"
#include "shell/icons.hpp"
#include "shell/launching.hpp"
#include "shell/shortcuts.hpp"
#include "support/ignore.hpp"
#include "testing/png_reading.hpp"
#include "testing/temp_folder.hpp"

using namespace nimbrel;
using nimbrel::testing::write_file;
namespace fs = std::filesystem;

namespace {

class BadFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        write_file(fifo_entry,
                   "[Desktop Entry]\nType=Application\nName=Piped\nExec=true\nIcon=" + fifo.string() + "\n");
        // A sparse file: two gigabytes on paper, a few bytes on disk.
        write_file(huge_entry, "[Desktop Entry]\nType=Application\nName=Huge\nExec=true\n");
        fs::resize_file(huge_entry, std::uintmax_t{2} << 30);
    }

    // Runs `work`; a reader stuck on the FIFO fails the test and is then let go by
    // opening and closing the FIFO's other end.
    void answers_at_once(const char* what, const std::function<void()>& work)
    {
        auto done = std::async(std::launch::async, work);
        if (done.wait_for(std::chrono::seconds(5)) == std::future_status::ready) return;
        ADD_FAILURE() << what << " waited on the FIFO";
        ::close(::open(fifo.c_str(), O_WRONLY));
        done.wait();
    }

    nimbrel::testing::TempFolder root, files;
    fs::path fifo = files.path() / "icon.png";
    fs::path fifo_entry = files.path() / "piped.desktop";
    fs::path huge_entry = files.path() / "huge.desktop";
    platform::LinuxServices services{{}, platform::gtk::toolkit()};
};

}  // namespace

TEST_F(BadFiles, AnIconThatIsAFifoIsNeverRead)
{
    answers_at_once("file_icon", [&] {
        // The entry's icon is refused; the entry still gets the icon of its kind.
        const auto icon = services.file_icon(fifo_entry.string());
        EXPECT_TRUE(icon) << icon.error();
    });
    answers_at_once("display_name", [&] { EXPECT_EQ(services.display_name(fifo_entry.string()), "Piped"); });
    answers_at_once("file_icon of the FIFO itself",
                    [&] { ignore(services.file_icon(fifo.string()), "only how soon it answers counts"); });
    EXPECT_EQ(services.display_name(fifo.string()), std::nullopt);
}

TEST_F(BadFiles, AHugeDesktopEntryIsRefusedWithoutReadingIt)
{
    // Refused by its size, before a byte is read: reading it would cost seconds and
    // two gigabytes of memory.
    EXPECT_EQ(services.display_name(huge_entry.string()), std::nullopt);
    EXPECT_TRUE(services.file_icon(huge_entry.string()));  // the icon of its kind
    const auto launched = services.launch(huge_entry.string());
    ASSERT_FALSE(launched);
    EXPECT_EQ(launched.error(), "the file is too large");
}

TEST(DesktopEntryNames, AnEntryIsNamedAsTheDesktopShowsIt)
{
    nimbrel::testing::TempFolder files;
    const auto entry = [&](const std::string& name, const std::string& text) {
        write_file(files.path() / name, text);
        return (files.path() / name).string();
    };
    platform::LinuxServices services{{}, platform::gtk::toolkit()};
    struct Case {
        std::string path;
        std::optional<std::string> name;
    };
    ::setenv("LANGUAGE", "de", 1);
    const Case cases[] = {
        {entry("marker-app.desktop", "[Desktop Entry]\nType=Application\nName=Marker App\nExec=true\n"), "Marker App"},
        // The user's language wins, for links too (which GIO does not count as applications).
        {entry("local.desktop", "[Desktop Entry]\nType=Application\nName=Viewer\nName[de]=Betrachter\nExec=true\n"),
         "Betrachter"},
        {entry("link.desktop", "[Desktop Entry]\nType=Link\nName=Site\nName[de]=Seite\nURL=https://a.invalid/\n"),
         "Seite"},
        {entry("nameless.desktop", "[Desktop Entry]\nType=Application\nExec=true\n"), std::nullopt},
        {entry("broken.desktop", "Name=No group\n"), std::nullopt},
        {(files.path() / "missing.desktop").string(), std::nullopt},
        {"/bin/true", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(services.display_name(c.path), c.name) << c.path;
    ::unsetenv("LANGUAGE");

    // The new entry takes that name; a file without one keeps its stem.
    EXPECT_EQ(shell::shortcut_meta(services, cases[0].path)->name, "Marker App");
    EXPECT_EQ(shell::shortcut_meta(services, cases[3].path)->name, "nameless");
}
