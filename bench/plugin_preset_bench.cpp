// Loading a preset file on the message thread, and how long a host thread that wants the state
// meanwhile (to restore or save a project) waits for the state lock.
#include "HostStandIn.h"
#include "PlatformPaths.h"
#include "PluginProcessor.h"
#include "TemporaryDataFolder.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace
{
using Clock = std::chrono::steady_clock;

double secondsSince (Clock::time_point start)
{
    return std::chrono::duration<double> (Clock::now() - start).count();
}

/** A well-formed preset of about the given size: the plug-in's own state, padded with elements
    that it does not know. */
void writeLargePreset (const juce::File& file, HostStandIn& host, juce::int64 size)
{
    const auto blob = host.getState();
    const auto text = juce::String::fromUTF8 (static_cast<const char*> (blob.getData()) + 8, (int) blob.getSize() - 9);
    const auto split = text.lastIndexOf ("</");

    juce::MemoryOutputStream xml;
    xml << text.substring (0, split);

    const juce::String padding ("<PAD text=\"0123456789abcdef0123456789abcdef0123456789abcdef\"/>");

    while ((juce::int64) xml.getDataSize() < size)
        xml << padding;

    xml << text.substring (split);

    juce::MemoryOutputStream out;
    out.write ("VC2!", 4);
    out.writeInt ((int) xml.getDataSize());
    out.write (xml.getData(), xml.getDataSize());
    out.writeByte (0);

    file.getParentDirectory().createDirectory();
    file.replaceWithData (out.getData(), out.getDataSize());
}
} // namespace

// Argument: the preset's size in KiB (a real preset is under 1 KiB). The time column is the
// load on the message thread; host_wait_ms is the longest that a host thread, asking for the
// state lock every 0.2 ms, waited for it during the loads; loaded is 1 when the preset was
// applied, 0 when it was refused.
void presetLoadWhileAHostWaits (benchmark::State& state)
{
    const TemporaryDataFolder dataFolder;
    juce::ScopedJuceInitialiser_GUI juceInit;

    HostStandIn host;
    auto& processor = dynamic_cast<TemplateEffectAudioProcessor&> (host.getProcessor());
    auto& manager = *processor.presetManager;
    const auto file = PlatformPaths::getPresetFolder().getChildFile ("User/Large.zubo");

    host.setParameter ("minMaxId", 70.0f);
    writeLargePreset (file, host, state.range (0) * 1024);
    double worstWait = 0.0;
    bool loaded = false;

    for (auto _ : state)
    {
        host.setParameter ("minMaxId", 20.0f);
        std::atomic<bool> loading { true };

        std::thread hostThread ([&]
        {
            while (loading)
            {
                const auto start = Clock::now();
                {
                    const StateLock::ScopedLockType locked (processor.stateLock);
                }
                worstWait = std::max (worstWait, secondsSince (start));
                std::this_thread::sleep_for (std::chrono::microseconds (200));
            }
        });

        const auto start = Clock::now();
        manager.loadPreset ({ file, PresetManager::UserCat });
        state.SetIterationTime (secondsSince (start));

        loading = false;
        hostThread.join();
        loaded = host.getParameter ("minMaxId") > 60.0f;

        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    }

    state.counters["host_wait_ms"] = worstWait * 1000.0;
    state.counters["loaded"] = loaded ? 1.0 : 0.0;
}

BENCHMARK (presetLoadWhileAHostWaits)->Arg (1)->Arg (1000)->Arg (100 * 1024)->Iterations (3)
    ->Unit (benchmark::kMillisecond)->UseManualTime();
