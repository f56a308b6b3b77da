// The preset library at 10,000 presets in 20 category folders: what an idle rescan costs (the
// scanner thread runs one a second), a step to the next preset and a save, each of which rescans
// on the message thread; and a step right after a copy into 50,000 presets in 100 folders. Start-up
// and a listing of every preset, and what an idle instance costs, also with a category that links
// to the root of the file system (as an unpacked archive may plant one): the walk then goes only
// as far as its bounds. All in a temporary data folder; nothing is written through the link.
#include "HostStandIn.h"
#include "PlatformPaths.h"
#include "PluginProcessor.h"
#include "TemporaryDataFolder.h"

#if __has_include("PresetLibraryScan.h")
 #include "PresetLibraryScan.h"
 #define QUMA_HAS_LIBRARY_SCAN 1
#endif

#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <memory>
#include <stdexcept>
#include <string>

#include <unistd.h>

namespace
{
/** Fills the library with copies of the blob, presetsPerFolder in each of numFolders category
    folders, written long ago as a real library is (a folder that changed within the last moments
    is listed again until its time settles). */
void fillLibrary (const juce::MemoryBlock& blob, int numFolders, int presetsPerFolder)
{
    const auto folder = PlatformPaths::getPresetFolder();

    for (int f = 0; f < numFolders; ++f)
    {
        const auto category = folder.getChildFile ("Category " + juce::String (f).paddedLeft ('0', 2));
        category.createDirectory();

        for (int p = 0; p < presetsPerFolder; ++p)
            category.getChildFile ("Preset " + juce::String (p).paddedLeft ('0', 4) + ".zubo").replaceWithData (blob.getData(), blob.getSize());
    }

    const auto longAgo = juce::Time::getCurrentTime() - juce::RelativeTime::hours (1);

    for (const auto& sub : folder.findChildFiles (juce::File::findDirectories, false))
        sub.setLastModificationTime (longAgo);

    folder.setLastModificationTime (longAgo);
}

/** A category folder that links to the root of the file system, as an unpacked archive may
    plant one, while it lives. Nothing here writes through it, and it goes before the temporary
    data folder does. */
class LinkToRoot
{
public:
    explicit LinkToRoot (bool wanted)
        : path (wanted ? PlatformPaths::getPresetFolder().getChildFile ("Everything").getFullPathName().toStdString() : std::string())
    {
        if (wanted && ::symlink ("/", path.c_str()) != 0)
            throw std::runtime_error ("cannot make the link " + path);
    }

    ~LinkToRoot()
    {
        if (! path.empty())
            ::unlink (path.c_str());
    }

private:
    const std::string path;

    JUCE_DECLARE_NON_COPYABLE (LinkToRoot)
};

PresetManager& managerOf (HostStandIn& host) { return *dynamic_cast<TemplateEffectAudioProcessor&> (host.getProcessor()).presetManager; }

/** A data folder whose library holds copies of the plug-in's state, 500 in each category folder
    (10,000 unless told), optionally a category that links to the root of the file system, and
    an instance on it. */
struct LargeLibrary
{
    explicit LargeLibrary (int numFolders = 20, int presetsPerFolder = 500, bool withLinkToRoot = false)
    {
        fillLibrary (host.getState(), numFolders, presetsPerFolder);
        link = std::make_unique<LinkToRoot> (withLinkToRoot);
        manager().rescanAndUpdate();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    }

    PresetManager& manager() { return managerOf (host); }

    const TemporaryDataFolder dataFolder;
    const juce::ScopedJuceInitialiser_GUI juceInit;
    HostStandIn host;
    std::unique_ptr<LinkToRoot> link;
};

using Clock = std::chrono::steady_clock;

template <typename Function>
void timeEach (benchmark::State& state, Function&& function)
{
    for (auto _ : state)
    {
        const auto start = Clock::now();
        function();
        state.SetIterationTime (std::chrono::duration<double> (Clock::now() - start).count());
    }
}
} // namespace

// A rescan that finds nothing changed: the scanner thread's work every second.
void idleRescan (benchmark::State& state)
{
    LargeLibrary library;
    timeEach (state, [&] { library.manager().rescanAndUpdate(); });
    state.counters["presets"] = (double) library.manager().getPresetsInCategory (PresetManager::AllCat).size();
}

// A rescan after a preset was renamed in one of the folders.
void rescanAfterARename (benchmark::State& state)
{
    LargeLibrary library;
    const auto folder = PlatformPaths::getPresetFolder().getChildFile ("Category 07");
    bool renamed = false;

    for (auto _ : state)
    {
        folder.getChildFile (renamed ? "Renamed.zubo" : "Preset 0123.zubo").moveFileTo (folder.getChildFile (renamed ? "Preset 0123.zubo" : "Renamed.zubo"));
        renamed = ! renamed;

        const auto start = Clock::now();
        library.manager().rescanAndUpdate();
        state.SetIterationTime (std::chrono::duration<double> (Clock::now() - start).count());
    }
}

// Next preset, on the message thread: a load, and the rescan that recording it brings.
void stepToNextPreset (benchmark::State& state)
{
    LargeLibrary library;
    timeEach (state, [&] { library.manager().incrementPreset (true); });
}

// Saving over a preset, and the rescan that puts it in the index.
void savePreset (benchmark::State& state)
{
    LargeLibrary library;
    const auto file = PlatformPaths::getPresetFolder().getChildFile ("Category 07/Preset 0123.zubo");
    timeEach (state, [&] { library.manager().savePreset (file); });
}

// An idle instance (its scanner thread rescanning once a second) for five seconds: the CPU time
// the process took, as a share of one core; with a category that links to the root of the file
// system when the argument is 1.
void idleInstance (benchmark::State& state)
{
    LargeLibrary library (20, 500, state.range (0) != 0);
    const auto cpuSeconds = []
    {
        struct timespec time {};
        ::clock_gettime (CLOCK_PROCESS_CPUTIME_ID, &time);
        return (double) time.tv_sec + (double) time.tv_nsec * 1e-9;
    };

    double used = 0.0;

    for (auto _ : state)
    {
        const auto start = cpuSeconds();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5000);
        used = cpuSeconds() - start;
    }

    state.counters["cpu_percent_of_a_core"] = used / 5.0 * 100.0;
}

BENCHMARK (idleInstance)->Arg (0)->Arg (1)->ArgName ("linkToRoot")->Iterations (1)->Unit (benchmark::kMillisecond);
BENCHMARK (idleRescan)->Iterations (20)->Unit (benchmark::kMillisecond)->UseManualTime();
BENCHMARK (rescanAfterARename)->Iterations (10)->Unit (benchmark::kMillisecond)->UseManualTime();
BENCHMARK (stepToNextPreset)->Iterations (20)->Unit (benchmark::kMillisecond)->UseManualTime();
BENCHMARK (savePreset)->Iterations (10)->Unit (benchmark::kMillisecond)->UseManualTime();

// Next preset right after a preset was copied into a library of 50,000 presets in 100 folders:
// until its time settles, the folder that took the copy is listed again at every rescan.
void stepRightAfterACopy (benchmark::State& state)
{
    LargeLibrary library (100, 500);
    const auto folder = PlatformPaths::getPresetFolder().getChildFile ("Category 07");
    folder.getChildFile ("Preset 0123.zubo").copyFileTo (folder.getChildFile ("Copied.zubo"));
    library.manager().rescanAndUpdate();

    for (auto _ : state)
    {
        // Each step as soon after the copy as the first.
        folder.setLastModificationTime (juce::Time::getCurrentTime());

        const auto start = Clock::now();
        library.manager().incrementPreset (true);
        state.SetIterationTime (std::chrono::duration<double> (Clock::now() - start).count());
    }
}

BENCHMARK (stepRightAfterACopy)->Iterations (20)->Unit (benchmark::kMillisecond)->UseManualTime();

// Start-up and `quma-host preset list`: a new instance, whose constructor walks the library on
// the thread that creates it (start_up_ms), then a rescan and the listing of every preset
// (list_all_ms; the browser's "All" takes the same list). The time is that of all three.
// Arguments: the category folders, the presets in each, and whether a category links to the
// root of the file system.
void startUpAndList (benchmark::State& state)
{
    const TemporaryDataFolder dataFolder;
    const juce::ScopedJuceInitialiser_GUI juceInit;
    fillLibrary (HostStandIn().getState(), (int) state.range (0), (int) state.range (1));
    const LinkToRoot link (state.range (2) != 0);
    size_t listed = 0;
    bool cutShort = false;
    double startUp = 0.0, listAll = 0.0;

    for (auto _ : state)
    {
        const auto start = Clock::now();
        auto host = std::make_unique<HostStandIn>();
        startUp += std::chrono::duration<double, std::milli> (Clock::now() - start).count();
        managerOf (*host).rescanAndUpdate();
        const auto listStart = Clock::now();
        listed = (size_t) managerOf (*host).getPresetsInCategory (PresetManager::AllCat).size();
        const auto end = Clock::now();
        listAll += std::chrono::duration<double, std::milli> (end - listStart).count();
        state.SetIterationTime (std::chrono::duration<double> (end - start).count());
        cutShort = managerOf (*host).isLibraryCutShort();
    }

    state.counters["start_up_ms"] = startUp / (double) state.iterations();
    state.counters["list_all_ms"] = listAll / (double) state.iterations();
    state.counters["presets_listed"] = (double) listed;
    state.counters["cut_short"] = cutShort ? 1 : 0;
}

BENCHMARK (startUpAndList)->ArgNames ({ "folders", "presetsEach", "linkToRoot" })
    ->Args ({ 20, 500, 0 })->Args ({ 20, 500, 1 })->Args ({ 100, 500, 0 })->Args ({ 100, 500, 1 })
    ->Iterations (3)->Unit (benchmark::kMillisecond)->UseManualTime();

#if QUMA_HAS_LIBRARY_SCAN
// The file-system calls of the library walk alone, per rescan (one a second when idle): after
// the first, only the folders and links are looked at, whatever the number of presets. Arguments
// as for startUpAndList. calls_per_rescan counts each stat, and each listing's opening, reading
// and closing (one read brings some hundreds of names: a larger folder takes a few more); an
// idle instance makes as many each second.
void libraryWalkCalls (benchmark::State& state)
{
    LargeLibrary library ((int) state.range (0), (int) state.range (1), state.range (2) != 0);
    PresetLibraryScan scan (PlatformPaths::getPresetFolder(), ".zubo", PresetManager::UserCat);

    auto start = Clock::now();
    scan.rescan();
    state.counters["first_walk_ms"] = std::chrono::duration<double, std::milli> (Clock::now() - start).count();
    const auto before = scan.getCalls();

    timeEach (state, [&] { scan.rescan(); });

    const auto after = scan.getCalls();
    const auto perRescan = [&] (std::uint64_t a, std::uint64_t b) { return (double) (b - a) / (double) state.iterations(); };
    state.counters["stats"] = perRescan (before.stats, after.stats);
    state.counters["listings"] = perRescan (before.listings, after.listings);
    state.counters["entries_read"] = perRescan (before.entries, after.entries);
    state.counters["calls_per_rescan"] = state.counters["stats"] + 3 * state.counters["listings"];
    state.counters["presets"] = (double) scan.getPresets().size();
    state.counters["cut_short"] = scan.wasCutShort() ? 1 : 0;
}

BENCHMARK (libraryWalkCalls)->ArgNames ({ "folders", "presetsEach", "linkToRoot" })
    ->Args ({ 20, 500, 0 })->Args ({ 20, 500, 1 })->Args ({ 100, 500, 0 })
    ->Iterations (20)->Unit (benchmark::kMillisecond)->UseManualTime();
#endif
