// The GTK desktop against the contract every desktop keeps, on a real X server (run
// under xvfb-run; with GDK_DPI_SCALE=1.5 for the scaled run). Pages are the probe page,
// which reports each event it hears to a recording stand-in for the host.
#include <gtk/gtk.h>

#include <chrono>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "main_loop.hpp"
#include "platform/desktop_contract.hpp"
#include "platform/gtk/gtk_desktop.hpp"
#include "testing/host_stand_in.hpp"
#include "toplevels.hpp"
#include "support/handle.hpp"

namespace nimbrel::platform::contract {
namespace {

using nlohmann::json;

bool display_ready = false;

using gtk::spin_until;
using gtk::toplevel;

struct Reports final : nimbrel::doubles::HostStandIn {
    std::vector<json> received;

    Result<config::Json> on_command(std::string_view name, const config::Json& args)
    {
        if (name != "report") return error("Command " + std::string(name) + " not found");
        received.push_back(json::parse(args.dump()));
        return config::Json(nullptr);
    }

    std::size_t count(std::string_view what, std::string_view label) const
    {
        std::size_t found = 0;
        for (const auto& r : received) found += r.value("what", "") == what && r.value("label", "") == label;
        return found;
    }
};

class GtkHarness {
public:
    static constexpr const char* name = "Gtk";
    GtkHarness()
    {
        if (!display_ready) return;
        m_desktop = std::make_unique<gtk::GtkDesktop>();
        m_reports.attach(*m_desktop, [this](std::string_view name, const config::Json& args) {
            return m_reports.on_command(name, args);
        });
        m_desktop->set_events(m_reports);
    }
    ~GtkHarness()
    {
        m_reports.detach();
        m_desktop.reset();
        spin_until([] { return false; }, 50);
    }
    std::optional<std::string> skip_reason() const
    {
        if (!display_ready) return "no X display (run under xvfb-run)";
        return std::nullopt;
    }
    Desktop& desktop() { return *m_desktop; }
    // The text scale GDK is told to use; the device scale of an X screen is 1 here.
    double scale() const
    {
        const char* text_scale = std::getenv("GDK_DPI_SCALE");
        return text_scale ? std::atof(text_scale) : 1.0;
    }
    bool eventually(const std::function<bool()>& done) { return spin_until(done); }
    bool visible(std::string_view label)
    {
        GtkWindow* window = toplevel(label);
        return window && gtk_widget_get_visible(GTK_WIDGET(window));
    }
    bool focused(std::string_view label)
    {
        GtkWindow* window = toplevel(label);
        return window && gtk_window_is_active(window);
    }
    bool pages_ready(const std::vector<std::string>& labels)
    {
        return spin_until([&] {
            for (const auto& label : labels)
                if (m_reports.count("ready", label) == 0) return false;
            return true;
        });
    }
    std::vector<Heard> heard(std::string_view label)
    {
        std::vector<Heard> heard;
        for (const auto& r : m_reports.received)
            if (r.value("what", "") == "delivered" && r.value("label", "") == label &&
                r["data"].value("type", "") == "event")
                heard.push_back({r["data"]["name"].get<std::string>(), r["data"]["payload"].dump()});
        return heard;
    }

private:
    Reports m_reports;
    std::unique_ptr<gtk::GtkDesktop> m_desktop;
};

INSTANTIATE_TYPED_TEST_SUITE_P(X11, DesktopContract, testing::Types<GtkHarness>, HarnessName);

}  // namespace
}  // namespace nimbrel::platform::contract

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    gdk_set_allowed_backends("x11");
    nimbrel::platform::contract::display_ready = gtk_init_check(nullptr, nullptr);
    return RUN_ALL_TESTS();
}
