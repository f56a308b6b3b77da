#pragma once

#include <juce_data_structures/juce_data_structures.h>

/**
    What the plug-in keeps of a state that comes from outside (a host's chunk, a preset file, the
    stored default in the settings file): the entries it knows, in the shape it writes them
    itself, and nothing else.

    A state from outside may hold anything within the bounds of StateLimits. Kept whole, it
    would be written again as it came, with the plug-in's own entries added, and JUCE's XML
    writer spells every character beyond ASCII as a reference several times its size: a state
    accepted just inside a bound would be written just beyond it, and refused when read back.
    Kept to what the plug-in knows, what it writes is always the small shape that StateLimits
    describes, whatever it read.

    Kept, with the meaning the plug-in gives them:
    - the root's type (the state type in whatever letter case it came in);
    - the editor's entries on the root: "scale_fac_id" (a number), "adv_panel" and "helpID"
      (switches);
    - for each parameter, the child that the framework takes its value from (the last child of
      any type whose "id" names it), as a "PARAM" child with its "id" and "value";
    - the current preset's record (the first "Curr_Preset" child) with its "Curr_File" and
      "Curr_Cat" as text, unless either is longer than any that the plug-in records (see
      PresetManager::isPossibleRecord): then there is no record.

    A value is kept as it stands when it is small (a number, a switch, a short text); a longer
    text becomes the number or the switch that it reads as. Numbers that cannot be read safely
    are left out (see OutsideNumbers), so that the rules for a missing entry apply.
*/
namespace KnownState
{
    /** The known entries of the state, in the order they come in it. */
    juce::ValueTree of (const juce::ValueTree& state, const juce::StringArray& parameterIDs);
}
