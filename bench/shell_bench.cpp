// The icon cache against the least it could do: read the cached file and Base64 it.
// First extractions (theme lookup, PNG, durable write) are measured beside them.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>

#include "config/ids.hpp"
#include "platform/gtk/gtk_toolkit.hpp"
#include "platform/linux/linux_services.hpp"
#include "shell/launching.hpp"
#include "shell/icons.hpp"
#include "shell/shortcuts.hpp"

using namespace nimbrel;

namespace {

// The real Linux services with the data folder in a temporary place.
struct Fixture {
    Fixture()
    {
        std::string pattern = "/tmp/nimbrel-bench-XXXXXX";
        root = ::mkdtemp(pattern.data());
        ::setenv("XDG_CONFIG_HOME", root.c_str(), 1);
        text_file = (root / "notes.txt").string();
        std::ofstream(text_file) << "some notes\n";
        missing_file = (root / "missing.txt").string();
        (void)shell::get_icon(services, memo, text_file);
        cached = root / "Nimbrel" / "icons" / (platform::sha256_hex(text_file) + ".png");
        cached_size = std::filesystem::file_size(cached);
        // Written long ago, as nearly every cache file was: one written this moment is
        // read again until it has been still for a few seconds.
        std::filesystem::last_write_time(cached, std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
    }
    ~Fixture() { std::filesystem::remove_all(root); }
    std::filesystem::path root, cached;
    std::string text_file, missing_file;
    std::uintmax_t cached_size = 0;
    platform::LinuxServices services{{}, platform::gtk::toolkit()};
    state::IconMemo memo;
};

Fixture& fixture()
{
    static Fixture instance;
    return instance;
}

void BM_IconReadAndBase64Baseline(benchmark::State& state)
{
    auto& f = fixture();
    for (auto _ : state) benchmark::DoNotOptimize(platform::base64_encode(platform::read_file(f.cached).value()));
    state.SetLabel(std::to_string(f.cached_size) + " byte PNG");
}

void BM_GetIconCached(benchmark::State& state)
{
    auto& f = fixture();
    for (auto _ : state) benchmark::DoNotOptimize(shell::get_icon(f.services, f.memo, f.text_file));
}

// The same path answered from its cache file, as for the first time since the start:
// key, stamp, read and Base64, and the answer copied for a memo that keeps nothing.
void BM_GetIconCachedFileNotInMemory(benchmark::State& state)
{
    auto& f = fixture();
    state::IconMemo keeps_nothing(0);
    for (auto _ : state) benchmark::DoNotOptimize(shell::get_icon(f.services, keeps_nothing, f.text_file));
}

// One extraction from the icon theme, without the cache around it.
void BM_FileIconFromTheme(benchmark::State& state)
{
    auto& f = fixture();
    for (auto _ : state) benchmark::DoNotOptimize(f.services.file_icon(f.text_file));
}

// A first call: extraction, PNG encoding and the durable write of the cache file.
// Cold: the services are new, so the icon theme is loaded inside the call, as for the
// first icon the program draws; warm: the theme is loaded and knows this icon.
void first_call(benchmark::State& state, const std::string& path, bool cold)
{
    auto& f = fixture();
    const auto cache_file = f.root / "Nimbrel" / "icons" / (platform::sha256_hex(path) + ".png");
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove(cache_file);
        auto fresh = cold ? std::make_unique<platform::LinuxServices>(platform::FileReading{}, platform::gtk::toolkit()) : nullptr;
        platform::Services& services = cold ? *fresh : f.services;
        state.ResumeTiming();
        benchmark::DoNotOptimize(shell::get_icon(services, f.memo, path));
        state.PauseTiming();
        fresh.reset();
        state.ResumeTiming();
    }
}

void BM_GetIconFirstExtractionColdTheme(benchmark::State& state)
{
    first_call(state, fixture().text_file, true);
}
void BM_GetIconFirstExtractionWarmTheme(benchmark::State& state)
{
    first_call(state, fixture().text_file, false);
}
void BM_GetIconFirstFallback(benchmark::State& state)
{
    first_call(state, fixture().missing_file, false);
}

// Where the user's files are read: on the asking thread, as before, or in a reader
// process (nimbrel-reader, the one the build made), as the program does now. The reader
// is started before the timing, as the program starts it once for each worker.
platform::LinuxServices& services_reading(platform::FileReading::Where where)
{
    static platform::LinuxServices here({}, platform::gtk::toolkit());
    static platform::LinuxServices in_reader(
        {platform::FileReading::Where::reader_process, {NIMBREL_READER}}, platform::gtk::toolkit());
    return where == platform::FileReading::Where::here ? here : in_reader;
}

// An icon drawn for a file, without the cache around it: what a first get_icon costs.
void BM_FileIcon(benchmark::State& state, platform::FileReading::Where where)
{
    auto& f = fixture();
    auto& services = services_reading(where);
    (void)services.file_icon(f.text_file);
    for (auto _ : state) benchmark::DoNotOptimize(services.file_icon(f.text_file));
}

// A whole launch_path of a small program: read, start, and the start's double fork.
void BM_LaunchPath(benchmark::State& state, platform::FileReading::Where where)
{
    auto& services = services_reading(where);
    (void)services.file_icon(fixture().text_file);
    for (auto _ : state) benchmark::DoNotOptimize(shell::launch_path(services, "/usr/bin/true"));
}

// Only the reading a launch does before it starts anything.
void BM_PrepareLaunch(benchmark::State& state, platform::FileReading::Where where)
{
    auto& services = services_reading(where);
    (void)services.file_icon(fixture().text_file);
    for (auto _ : state) benchmark::DoNotOptimize(services.prepare_launch("/usr/bin/true"));
}

void BM_NewIdBaseline(benchmark::State& state)
{
    auto& f = fixture();
    for (auto _ : state) benchmark::DoNotOptimize(config::new_id(f.services));
}

void BM_ShortcutMeta(benchmark::State& state)
{
    auto& f = fixture();
    for (auto _ : state)
        benchmark::DoNotOptimize(shell::shortcut_meta(f.services, "  C:\\Users\\me\\Desktop\\notes.old.txt"));
}

}  // namespace

BENCHMARK(BM_IconReadAndBase64Baseline)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GetIconCached)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GetIconCachedFileNotInMemory)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FileIconFromTheme)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GetIconFirstExtractionColdTheme)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GetIconFirstExtractionWarmTheme)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GetIconFirstFallback)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_FileIcon, here, platform::FileReading::Where::here)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_FileIcon, in_reader, platform::FileReading::Where::reader_process)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_PrepareLaunch, here, platform::FileReading::Where::here)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_PrepareLaunch, in_reader, platform::FileReading::Where::reader_process)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_LaunchPath, here, platform::FileReading::Where::here)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_LaunchPath, in_reader, platform::FileReading::Where::reader_process)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NewIdBaseline)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ShortcutMeta)->Unit(benchmark::kMicrosecond);
