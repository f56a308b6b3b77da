// The editor's own entries in a state: window scale, tweak panel and hint switch, as a host chunk
// or a preset can carry them (any text or number), then the window's clicks and resizes on top.
// Whatever they hold, the editor opens at a height within its limits and stores a scale inside
// them, and a scale written into the state brings it back there.
#include "FuzzProcessor.h"
#include "PluginEditor.h"

#include <fuzzer/FuzzedDataProvider.h>

namespace
{
juce::var fuzzedValue (FuzzedDataProvider& input)
{
    switch (input.ConsumeIntegralInRange (0, 3))
    {
        case 0:  return input.ConsumeFloatingPoint<double>();
        case 1:  return input.ConsumeBool();
        case 2:  return input.ConsumeIntegral<int>();
        default:
        {
            // Text in a state has passed the state reader's UTF-8 check; other bytes never get here.
            auto text = input.ConsumeRandomLengthString (32);
            if (! juce::CharPointer_UTF8::isValidString (text.c_str(), (int) text.size()))
                for (auto& c : text)
                    c = (char) (c & 0x7f);
            return juce::String::fromUTF8 (text.c_str());
        }
    }
}

/** Delivers every message that the editor posted (repaints, async updates) up to now, as the
    message loop of a host would, so that they do not pile up from one input to the next. */
void dispatchQueuedMessages()
{
    auto done = std::make_shared<bool> (false);
    juce::MessageManager::callAsync ([done] { *done = true; });

    while (! *done)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
}

void checkWithinLimits (TemplateEffectAudioProcessor& processor, juce::Component& window)
{
    const auto scale = (double) processor.parameterManager.apvts->state.getProperty (TemplateEffectAudioProcessorEditor::SCALE_ID);

    // The height carries the scale; the width is the host's to keep or not (the window's
    // constrainer tells it the aspect ratio).
    if (window.getHeight() < 483 || window.getHeight() > 966 || ! (scale >= 0.75 && scale <= 1.5))
        std::abort();
}
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto& processor = getFuzzProcessor();
    FuzzedDataProvider input (data, size);
    auto state = processor.parameterManager.apvts->state;

    for (const char* key : { "scale_fac_id", "adv_panel", "helpID" })
        if (input.ConsumeBool())
            state.setProperty (key, fuzzedValue (input), nullptr);
        else
            state.removeProperty (key, nullptr);

    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    auto& window = dynamic_cast<TemplateEffectAudioProcessorEditor&> (*editor);
    auto& view = window.getMainView();
    checkWithinLimits (processor, window);

    while (input.remaining_bytes() > 0)
    {
        switch (input.ConsumeIntegralInRange (0, 5))
        {
            case 0: view.calibrateButton.onClick(); break;
            case 1: view.infoToggle.setToggleState (input.ConsumeBool(), juce::sendNotificationSync); break;
            case 2: window.setSize (input.ConsumeIntegralInRange (0, 3000), input.ConsumeIntegralInRange (0, 3000)); break;
            case 3: state.setProperty ("scale_fac_id", fuzzedValue (input), nullptr); break;
            case 4: view.resetButton.onClick(); break;
            default: view.updateGUI(); break;
        }

        view.updateGUI();
    }

    // A host's own resize can be anything; the window's scale answers it, and a scale written
    // into the state sizes the window within its limits again.
    state.setProperty ("scale_fac_id", fuzzedValue (input), nullptr);
    checkWithinLimits (processor, window);

    editor.reset();
    dispatchQueuedMessages();
    return 0;
}
