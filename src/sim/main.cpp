// nimbrel-sim: the real host on a scripted desktop, driven by JSON lines on standard
// input and answering on standard output. See docs/simulator.md.
#include <iostream>
#include <string>

#include "platform/gtk/gtk_toolkit.hpp"
#include "platform/linux/linux_services.hpp"
#include "sim/simulator.hpp"

int main()
{
    std::ios::sync_with_stdio(false);
    nimbrel::platform::LinuxServices services({}, nimbrel::platform::gtk::toolkit());
    nimbrel::sim::Simulator simulator(services);
    std::string line;
    while (std::getline(std::cin, line)) {
        if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
        for (const auto& out : simulator.handle_line(line)) std::cout << out << '\n';
        std::cout.flush();
        if (const auto code = simulator.exit_code()) return *code;
    }
    return 0;
}
