#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>

/**
    What a state from outside may hold before the plug-in reads it: a host's chunk, a preset
    file, and the settings file with its stored default state. Anything beyond these bounds is
    refused before the costly step, so that reading a state costs time in proportion to its
    size, whatever it holds. JUCE's readers are not linear in every shape: a value tree looks a
    property up by name through all the others, each distinct name goes into one sorted pool
    shared by the whole process, and the XML parser copies an attribute's value at every
    reference in it (see maxReferenceCopyCost).

    What the plug-in writes is far below every bound: a root with its three editor entries,
    one "PARAM" child with two entries for each of the 17 parameters and one "Curr_Preset"
    child with a path and a category; about 20 elements and 40 attributes in 1 KB. It keeps
    nothing else of a state that it reads (see KnownState), so that whatever it accepted, what
    it writes again stays in this shape, and reads back.
*/
namespace StateLimits
{
    /** The XML text of a host chunk or a preset: the size cap of a preset file, a thousand times
        what we write. */
    constexpr size_t maxTextBytes = 1024 * 1024;

    /** Our trees are three levels deep; anything much deeper is damage. */
    constexpr int maxNestingDepth = 64;

    /** Elements (tree nodes) in one state: we write about 20. */
    constexpr int maxNodes = 4096;

    /** Attributes (properties) on one element: we write at most 3. Looking properties up by name
        costs up to the square of this on one element. */
    constexpr int maxPropertiesOnANode = 256;

    /** Attributes (properties) in one state, and so distinct names for the identifier pool: we
        write about 40. */
    constexpr int maxProperties = 16384;

    /** JUCE's XML parser builds an attribute's value by appending each reference ("&amp;",
        "&#1;") and each run of plain text between them to what it has read so far, and every
        append walks and copies the whole value. Its cost is bounded by the sum, over the start
        tags, of the references in the tag times the tag's length in bytes.

        The longest value we write is a recorded path: at most 4096 bytes, beside a category of
        at most 255. Even spelled wholly in references of JUCE's longest form for one byte
        ("&quot;"), that start tag holds about 4,400 references in 26 KB: a cost of 1.2e8. This
        bound leaves eight times that. */
    constexpr uint64_t maxReferenceCopyCost = uint64_t (1) << 30;

    /** The longest path, in bytes of UTF-8, of a preset that the plug-in can record as current:
        one the system can open (PATH_MAX counts the terminating zero). JUCE reads a name that
        is not UTF-8 into characters that take no more bytes than the name did. */
   #ifdef PATH_MAX
    constexpr size_t maxRecordedPathBytes = PATH_MAX - 1;
   #else
    constexpr size_t maxRecordedPathBytes = 4095;
   #endif

    /** The longest category, in bytes of UTF-8, that the plug-in can record: the name of a
        folder. */
   #ifdef NAME_MAX
    constexpr size_t maxRecordedCategoryBytes = NAME_MAX;
   #else
    constexpr size_t maxRecordedCategoryBytes = 255;
   #endif

    /** The longest text of a number (a parameter's value, the window scale) that is kept as it
        stands; JUCE writes at most about 25 characters for one. A longer one is kept as the
        number it reads as. */
    constexpr size_t maxNumberTextBytes = 64;
}
