// Load and save of a large configuration against moving the same bytes raw.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <fstream>
#include <sstream>

#include "config/config_file.hpp"
#include "config/json_form.hpp"
#include "platform/fake/fake_services.hpp"

using namespace nimbrel;
using namespace nimbrel::config;

namespace {

// 100 hubs; every ring full; folders three levels deep.
AppConfig large_config()
{
    // One counter numbers folders and shortcuts alike across the 100 hubs, so no two entries share
    // an id. A folder takes its number before its contents are built, because braced initializers
    // are evaluated left to right: the first ids are f1, f2, s3.
    int counter = 0;
    const auto shortcut = [&] {
        ++counter;
        return MenuItem{"s" + std::to_string(counter), "Shortcut " + std::to_string(counter), std::nullopt,
                        Shortcut{"/home/user/Applications/program-" + std::to_string(counter) + ".desktop"}};
    };
    // The lambda receives itself as `self` because it cannot name itself inside its own
    // initializer, and the written return type lets it recurse before a return statement has been
    // seen. Three folders per ring on levels 1 and 2 give each hub 1 + 3 + 9 = 13 rings.
    const auto ring = [&](auto&& self, int level) -> Ring {
        Ring items;
        for (std::size_t i = 0; i < max_per_ring; ++i) {
            if (level < 3 && i < 3)
                items.push_back(MenuItem{"f" + std::to_string(++counter), "Folder", std::nullopt, Folder{self(self, level + 1)}});
            else
                items.push_back(shortcut());
        }
        return items;
    };
    AppConfig config;
    for (int h = 0; h < 100; ++h)
        config.hubs.push_back(Hub{"hub-" + std::to_string(h), "Hub " + std::to_string(h), 0.82, 0.25 + h * 0.001, 0,
                                  ring(ring, 1)});
    return config;
}

struct Fixture {
    Fixture()
    {
        // mkdtemp fills in the X's in place, so it needs a writable string and not a literal.
        std::string pattern = "/tmp/nimbrel-bench-XXXXXX";
        root = ::mkdtemp(pattern.data());
        services = std::make_unique<platform::FakeServices>(root);
        config = large_config();
        (void)save_config(*services, config);
        path = config_path(*services).value();
        text = config_file_text(config);
    }
    ~Fixture() { std::filesystem::remove_all(root); }
    std::filesystem::path root, path;
    std::unique_ptr<platform::FakeServices> services;
    AppConfig config;
    std::string text;
};

// Built on the first call, which each benchmark makes before its timed loop, so the setup stays
// out of the measurements and a benchmark also works when run alone.
Fixture& fixture()
{
    static Fixture instance;
    return instance;
}

std::string read_raw(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return std::move(text).str();
}

void BM_ReadRawBytes(benchmark::State& state)
{
    auto& f = fixture();
    for (auto _ : state) benchmark::DoNotOptimize(read_raw(f.path));
    // Both read benchmarks count the same text size, which makes their throughputs directly
    // comparable.
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(f.text.size()));
}

void BM_LoadConfig(benchmark::State& state)
{
    auto& f = fixture();
    for (auto _ : state) benchmark::DoNotOptimize(load_config(*f.services));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(f.text.size()));
}

void BM_ReplaceFileRawBytes(benchmark::State& state)
{
    auto& f = fixture();
    for (auto _ : state) benchmark::DoNotOptimize(platform::replace_file(f.path, f.text));
}

void BM_SaveConfig(benchmark::State& state)
{
    auto& f = fixture();
    for (auto _ : state) benchmark::DoNotOptimize(save_config(*f.services, f.config));
}

void BM_WriteRawBytesNoSync(benchmark::State& state)
{
    auto& f = fixture();
    // The temporary stream is closed at the end of the statement, so every iteration pays for
    // open, truncate, write and close. Its own file name leaves the configuration alone.
    for (auto _ : state) std::ofstream(f.root / "raw.json", std::ios::binary) << f.text;
}

}  // namespace

BENCHMARK(BM_ReadRawBytes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadConfig)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteRawBytesNoSync)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReplaceFileRawBytes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveConfig)->Unit(benchmark::kMillisecond);
