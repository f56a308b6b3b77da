/*
 * Routes current-preset reports to the message thread: applied at once there, otherwise posted
 * with a ticket, through state that each post shares with the forwarder.
 */
#include "PresetChangeForwarder.h"

PresetChangeForwarder::PresetChangeForwarder (Apply applyOnMessageThread)
    : shared (std::make_shared<Shared>())
{
    shared->apply = std::move (applyOnMessageThread);
}

PresetChangeForwarder::~PresetChangeForwarder()
{
    JUCE_ASSERT_MESSAGE_THREAD
    shared->alive = false;
}

void PresetChangeForwarder::forward (const PresetManager::Preset& preset)
{
    // Direct applies also take a ticket, so an older post still queued is dropped.
    const auto ticket = ++shared->latest;

    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        shared->apply (preset);
        return;
    }

    juce::MessageManager::callAsync ([state = shared, preset, ticket]
    {
        if (state->alive && state->latest.load() == ticket)
            state->apply (preset);
    });
}
