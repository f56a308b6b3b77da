// The parameter registry and its deferred change queue, on a minimal processor.
#include "ParameterManager.h"
#include "StubProcessor.h"

#include <gtest/gtest.h>
#include <thread>

namespace
{
// Registers three parameters, "a", "b" and "c", each ranging from 0 to 100 with a default of 10.
// Their handlers append (id, value) to calls, so a test can read which handlers a drain ran, in
// what order and with what values.
class ParameterManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (auto id : { "a", "b", "c" })
        {
            ParameterManager::ParamData p;
            p.paramID = id;
            p.name = id;
            p.range = juce::NormalisableRange<float> (0.0f, 100.0f, 0.0f);
            p.defaultValue = 10.0f;
            // Records the maxLength it was given, so a test can see what length reaches the text
            // callback.
            p.valueToText = [this] (float v, int maxLength)
            {
                lastMaxLength = maxLength;
                return juce::String (v, 1);
            };
            p.onChange = [this, id] (float v) { calls.push_back ({ id, v }); };
            manager.addParam (p);
        }

        // The order matters here: every addParam runs first, then the layout is moved into the new
        // tree state, and attachToState comes last.
        manager.apvts = std::make_unique<juce::AudioProcessorValueTreeState> (
            processor, nullptr, juce::Identifier ("QUMA_2"), std::move (manager.layout));
        manager.attachToState();
    }

    // Writes a raw value by ID. Its handler runs only at the next drainPendingChanges.
    void set (const char* id, float value) { manager.setRawValue (id, value); }

    StubProcessor processor;
    ParameterManager manager;
    std::vector<std::pair<juce::String, float>> calls;
    int lastMaxLength = -1;
};
}

// Registration alone queues each ID once, in registration order, so the first drain runs all three
// handlers with the default of 10.
TEST_F (ParameterManagerTest, RegistrationQueuesEveryParameterOnce)
{
    EXPECT_EQ (manager.pendingIDs, juce::StringArray ({ "a", "b", "c" }));
    EXPECT_EQ (manager.params.size(), 3u);
    EXPECT_EQ (processor.getParameters().size(), 3);

    manager.drainPendingChanges();
    ASSERT_EQ (calls.size(), 3u);
    EXPECT_EQ (calls[0].first, "a");
    EXPECT_FLOAT_EQ (calls[2].second, 10.0f);
}

// Three changes to "c" and one to "a" collapse to two calls. "c" comes first because it was
// recorded first, and it carries its last value, 4. A second drain with nothing new runs no
// handler.
TEST_F (ParameterManagerTest, DrainRunsEachHandlerOnceWithTheLatestValueInFirstRecordedOrder)
{
    manager.drainPendingChanges();
    calls.clear();

    set ("c", 1.0f);
    set ("a", 2.0f);
    set ("c", 3.0f);
    set ("c", 4.0f);
    manager.drainPendingChanges();

    ASSERT_EQ (calls.size(), 2u);
    EXPECT_EQ (calls[0], std::make_pair (juce::String ("c"), 4.0f));
    EXPECT_EQ (calls[1], std::make_pair (juce::String ("a"), 2.0f));

    calls.clear();
    manager.drainPendingChanges();
    EXPECT_TRUE (calls.empty());
}

// With no text-to-value callback, "45%" parses to 0.45 normalised, which is 45 on the 0–100 range,
// and "none" parses to 0. A host asking for 8 characters still reaches the text callback with 100.
TEST_F (ParameterManagerTest, DefaultTextParseAndFullLengthTexts)
{
    auto* p = processor.getParameters()[0];
    EXPECT_NEAR (p->getValueForText ("45%") * 100.0f, 45.0f, 1e-4);
    EXPECT_EQ (p->getValueForText ("none"), 0.0f);

    p->getText (0.5f, 8);
    EXPECT_EQ (lastMaxLength, 100);
}

// The drain never waits. If another thread holds pendingLock, or busy is set, it returns without
// running handlers, and the change stays queued for a later drain.
TEST_F (ParameterManagerTest, DrainIsSkippedWhileTheQueueIsInUse)
{
    manager.drainPendingChanges();
    calls.clear();
    set ("b", 50.0f);

    // Another thread is appending: the audio thread does not wait, the change stays pending.
    std::atomic<bool> holding { false }, release { false };
    std::thread other ([&]
    {
        const juce::ScopedLock lock (manager.pendingLock);
        holding = true;
        while (! release) std::this_thread::yield();
    });

    while (! holding) std::this_thread::yield();
    manager.drainPendingChanges();
    EXPECT_TRUE (calls.empty());
    release = true;
    other.join();

    // A queueing thread in its retry step (busy set) also makes the drain skip.
    manager.busy = true;
    manager.drainPendingChanges();
    EXPECT_TRUE (calls.empty());
    manager.busy = false;

    manager.drainPendingChanges();
    ASSERT_EQ (calls.size(), 1u);
    EXPECT_EQ (calls[0], std::make_pair (juce::String ("b"), 50.0f));
}

// A set that comes in while a drain holds the lock with busy set cannot be queued. pendingIDs is
// still empty afterwards, yet the next drain delivers 77 to "b".
TEST_F (ParameterManagerTest, ChangeGivenUpDuringADrainStillArrivesLater)
{
    manager.drainPendingChanges();
    calls.clear();

    // Simulate a drain in progress on another thread: lock held and busy set.
    std::atomic<bool> holding { false }, release { false };
    std::thread audio ([&]
    {
        const juce::ScopedLock lock (manager.pendingLock);
        manager.busy = true;
        holding = true;
        while (! release) std::this_thread::yield();
        manager.busy = false;
    });

    while (! holding) std::this_thread::yield();
    set ("b", 77.0f); // cannot be queued now
    release = true;
    audio.join();

    EXPECT_TRUE (manager.pendingIDs.isEmpty());
    manager.drainPendingChanges();
    ASSERT_EQ (calls.size(), 1u);
    EXPECT_EQ (calls[0], std::make_pair (juce::String ("b"), 77.0f));
}

// Passes if setRawValue with an unregistered ID returns without throwing or crashing.
TEST_F (ParameterManagerTest, UnknownIdIsIgnored)
{
    manager.setRawValue ("nope", 1.0f);
    SUCCEED();
}
