#pragma once

#include <juce_core/juce_core.h>

#include <map>
#include <string>

/** Hover help texts, from a short key to the sentence shown in the editor's hint labels.

    Keys and texts are UTF-8. The table is filled during static initialisation and never changed
    afterwards; the editor looks texts up by key while it builds its controls and on its refresh
    tick, and the pad and the logo take theirs as the default of their hint (message thread
    only). Indexing a missing key yields an empty text, as std::map does.
*/
extern std::map<std::string, std::string> TooltipTexts;

/** The text for a key as a juce::String, decoded as UTF-8 (empty for an unknown key). */
juce::String getTooltipText (const std::string& key);
