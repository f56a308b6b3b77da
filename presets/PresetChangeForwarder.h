#pragma once

#include "PresetManager.h"

#include <atomic>
#include <functional>
#include <memory>

/**
    Carries a preset manager's `presetChanged` over to the message thread for a component.

    The manager reports a new current preset on whichever thread changed it: the message thread
    for loads, saves and steps, a host thread when the host restores a project. A component must
    only touch itself on the message thread (its painting holds the message manager's lock), so
    it hands each report to `forward`:

    - on the message thread the preset is applied at once;
    - on any other thread a copy is posted to the message thread and applied there, unless the
      owner is gone by then or a later report has been applied or posted since (reports are
      numbered, so an older one never overwrites a newer one).

    Create and destroy it on the message thread, as a member of the component it serves; a
    callback that arrives after that does nothing.
*/
class PresetChangeForwarder
{
public:
    using Apply = std::function<void (const PresetManager::Preset&)>;

    explicit PresetChangeForwarder (Apply applyOnMessageThread);
    ~PresetChangeForwarder();

    /** Applies the preset now (message thread) or posts it there (any other thread). */
    void forward (const PresetManager::Preset& preset);

private:
    struct Shared
    {
        Apply apply;
        std::atomic<juce::uint64> latest { 0 };
        bool alive = true; // read and written on the message thread only
    };

    std::shared_ptr<Shared> shared;

    JUCE_DECLARE_NON_COPYABLE (PresetChangeForwarder)
};
