// The pictures, fonts and Lottie animations compiled into the plug-in: names, formats, sizes,
// row layouts and frame counts that the controls rely on.
#include <BinaryData.h>
#include <rlottie_capi.h>

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstring>
#include <set>
#include <vector>

namespace
{
//==================================================================================================
// Pictures

struct PictureCase
{
    // Only a label: it appears in the SCOPED_TRACE of each test, so a failure names the picture.
    const char* name;
    const char* data;
    int size;
    // The size of the whole picture in pixels, all rows included. It is checked against the width
    // and height fields of the PNG header and against the decoded image.
    int width, height;
    // The height must divide evenly by this count. For example, Tweak_Button is 1176 / 14 = 84
    // pixels per frame, and every three-row icon is 162 / 3 = 54 pixels per state.
    int rows;           // states or frames stacked vertically
    // Picks the expected colour type byte in the header (6 or 2) and the expected result of
    // hasAlphaChannel after decoding.
    bool alpha;         // false: RGB without alpha
};

// Twelve pictures. Each data pointer and size pair comes from the generated BinaryData, so a
// renamed resource stops this file from compiling rather than failing at run time.
const std::vector<PictureCase> pictures {
    { "QUMA2_BG3_B",      BinaryData::QUMA2_BG3_B_png,      BinaryData::QUMA2_BG3_B_pngSize,      1560, 1932,  1, false },
    { "QUMA2_Bypass",     BinaryData::QUMA2_Bypass_png,     BinaryData::QUMA2_Bypass_pngSize,     1560, 1932,  1, true },
    { "Tweak_Button",     BinaryData::Tweak_Button_png,     BinaryData::Tweak_Button_pngSize,      258, 1176, 14, true },
    { "DRUX_ZV_Logo_B",   BinaryData::DRUX_ZV_Logo_B_png,   BinaryData::DRUX_ZV_Logo_B_pngSize,    252,  162,  3, true },
    { "QUMA2_Icon_Prev",  BinaryData::QUMA2_Icon_Prev_png,  BinaryData::QUMA2_Icon_Prev_pngSize,    54,  162,  3, true },
    { "QUMA2_Icon_Next",  BinaryData::QUMA2_Icon_Next_png,  BinaryData::QUMA2_Icon_Next_pngSize,    54,  162,  3, true },
    { "QUMA2_Icon_Save",  BinaryData::QUMA2_Icon_Save_png,  BinaryData::QUMA2_Icon_Save_pngSize,    54,  162,  3, true },
    { "QUMA2_Icon_Load",  BinaryData::QUMA2_Icon_Load_png,  BinaryData::QUMA2_Icon_Load_pngSize,    54,  162,  3, true },
    { "QUMA2_Reset",      BinaryData::QUMA2_Reset_png,      BinaryData::QUMA2_Reset_pngSize,        54,  162,  3, true },
    { "QUMA2_Icon_Save2", BinaryData::QUMA2_Icon_Save2_png, BinaryData::QUMA2_Icon_Save2_pngSize,   54,  162,  3, true },
    { "QUMA2_Icon_S",     BinaryData::QUMA2_Icon_S_png,     BinaryData::QUMA2_Icon_S_pngSize,       54,  162,  3, true },
    { "QUMA2_Info",       BinaryData::QUMA2_Info_png,       BinaryData::QUMA2_Info_pngSize,         54,  162,  3, true },
};

// Builds a 32-bit value with its first byte most significant, the order PNG uses for its integers.
// For example, the bytes 00 00 06 18 give 0x618 = 1560.
juce::uint32 readBigEndian32 (const char* p)
{
    // Reads the bytes as unsigned, so a byte of 0x80 or more is not sign-extended before it is
    // shifted and ORed in.
    auto* b = reinterpret_cast<const juce::uint8*> (p);
    return ((juce::uint32) b[0] << 24) | ((juce::uint32) b[1] << 16) | ((juce::uint32) b[2] << 8) | b[3];
}

/** True when the rectangle holds at least one pixel that is not fully transparent. */
bool hasVisiblePixels (const juce::Image& image, juce::Rectangle<int> area)
{
    // Scans the rectangle row by row and returns on the first pixel with non-zero alpha. An empty
    // rectangle returns false.
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (image.getPixelAt (x, y).getAlpha() != 0)
                return true;

    return false;
}

// Compares two rows of the stacked image, pixel by pixel across the full width, and stops at the
// first difference. The caller must keep both rows inside the image height.
bool rowsDiffer (const juce::Image& image, int rowHeight, int rowA, int rowB)
{
    for (int y = 0; y < rowHeight; ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, rowA * rowHeight + y) != image.getPixelAt (x, rowB * rowHeight + y))
                return true;

    return false;
}

// JUCE detects the format from the bytes. On failure it returns an invalid image, which the decode
// test checks with isValid before reading sizes.
juce::Image decode (const PictureCase& p)
{
    return juce::ImageFileFormat::loadFrom (p.data, (size_t) p.size);
}
} // namespace

// Reads the header bytes directly rather than decoding, so a wrong format or bit depth fails even
// when JUCE would still decode it.
TEST (EmbeddedPictures, AreEightBitPngsOfTheirFormat)
{
    for (const auto& p : pictures)
    {
        SCOPED_TRACE (p.name);
        // 33 bytes is the 8-byte signature plus a full IHDR chunk (4 length, 4 type, 13 data, 4
        // CRC). The reads below, up to offset 25, therefore stay inside the data.
        ASSERT_GT (p.size, 33);
        EXPECT_EQ (0, std::memcmp (p.data, "\x89PNG\r\n\x1a\n", 8));
        // Bytes 8 to 11 are the chunk length, so the chunk type starts at 12. Its data follows:
        // width at 16, height at 20, bit depth at 24, colour type at 25.
        EXPECT_EQ (0, std::memcmp (p.data + 12, "IHDR", 4));
        EXPECT_EQ ((juce::uint32) p.width, readBigEndian32 (p.data + 16));
        EXPECT_EQ ((juce::uint32) p.height, readBigEndian32 (p.data + 20));
        EXPECT_EQ (8, p.data[24]) << "bit depth";
        EXPECT_EQ (p.alpha ? 6 : 2, p.data[25]) << "colour type (6 = RGBA, 2 = RGB)";
    }
}

TEST (EmbeddedPictures, DecodeToTheirPixelSizeWithEveryRowDrawn)
{
    for (const auto& p : pictures)
    {
        SCOPED_TRACE (p.name);
        const auto image = decode (p);
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (p.width, image.getWidth());
        EXPECT_EQ (p.height, image.getHeight());
        EXPECT_EQ (p.alpha, image.hasAlphaChannel());

        // ASSERT ends this picture's checks before an uneven division would silently drop the
        // leftover pixel rows.
        ASSERT_EQ (0, p.height % p.rows);
        const auto rowHeight = p.height / p.rows;

        for (int row = 0; row < p.rows; ++row)
            EXPECT_TRUE (hasVisiblePixels (image, { 0, row * rowHeight, p.width, rowHeight })) << "row " << row;
    }
}

TEST (EmbeddedPictures, ShownStatesLookDifferent)
{
    // Icons show row 0 at rest and row 1 when lit; the logo row 2 at rest and row 0 when hovered.
    for (const auto& p : pictures)
    {
        // Only the three-row pictures, all 54 x 162, take part, so the fixed row height of 54
        // below holds for each of them.
        if (p.rows != 3)
            continue;

        SCOPED_TRACE (p.name);
        const auto image = decode (p);
        // The logo is recognised by the address of its embedded data, not by its name string.
        const bool isLogo = p.data == BinaryData::DRUX_ZV_Logo_B_png;
        // 54 is 162 / 3. The logo compares its rest row 2 with its hover row 0; the icons compare
        // rest row 0 with lit row 1.
        EXPECT_TRUE (rowsDiffer (image, 54, isLogo ? 2 : 0, isLogo ? 0 : 1));
    }

    // Every step of the tweak button's film strip moves something.
    const auto strip = juce::ImageFileFormat::loadFrom (BinaryData::Tweak_Button_png,
                                                        (size_t) BinaryData::Tweak_Button_pngSize);
    // Comparing each frame with the one before, for frames 1 to 13, covers all 14 frames of 84
    // pixels in 13 comparisons.
    for (int frame = 1; frame < 14; ++frame)
        EXPECT_TRUE (rowsDiffer (strip, 84, frame - 1, frame)) << "frame " << frame;
}

//==================================================================================================
// Fonts

TEST (EmbeddedFonts, LoadAsTypefacesWithTheirOutlineKind)
{
    struct FontCase
    {
        const char* name;
        const char* data;
        int size;
        const char* magic;   // "OTTO": OpenType with CFF outlines; 00 01 00 00: TrueType outlines
    };

    const FontCase fonts[] {
        { "Galano", BinaryData::GalanoGrotesqueRegular_otf, BinaryData::GalanoGrotesqueRegular_otfSize, "OTTO" },
        { "Penumbra", BinaryData::PenumbraSansStdRegular_ttf, BinaryData::PenumbraSansStdRegular_ttfSize, "\x00\x01\x00\x00" },
    };

    for (const auto& f : fonts)
    {
        SCOPED_TRACE (f.name);
        // memcmp with an explicit length of 4, so the zero bytes in the TrueType tag do not end
        // the comparison the way a string compare would.
        EXPECT_EQ (0, std::memcmp (f.data, f.magic, 4));

        auto typeface = juce::Typeface::createSystemTypefaceFor (f.data, (size_t) f.size);
        ASSERT_NE (nullptr, typeface);

        juce::Font font (typeface);
        font.setHeight (14.0f);
        // A width above 20 at height 14 catches a font that lays out glyphs with no advance.
        EXPECT_GT (font.getStringWidthFloat ("tweak panel"), 20.0f);

        juce::GlyphArrangement glyphs;
        // Two glyphs are laid out at the origin, and createPath gathers their outlines. An empty
        // path means the glyphs carry no drawable outlines.
        glyphs.addLineOfText (font, "ab", 0.0f, 0.0f);
        juce::Path outline;
        glyphs.createPath (outline);
        EXPECT_FALSE (outline.isEmpty()) << "the font must have real outlines";
    }
}

//==================================================================================================
// Lottie animations

namespace
{
// Each knob has a moving animation and a static background face, both declared on the same width x
// height canvas.
struct AnimationCase
{
    const char* name;
    const char* knob;
    int knobSize;
    const char* background;
    int backgroundSize;
    int width, height;
};

// Token pasting turns a knob name into its two BinaryData identifiers: Attack gives Attack_json
// and Attack_BG_json. The # operator turns the name into the label string.
#define QUMA_KNOB(name, w, h) \
    { #name, BinaryData::name##_json, BinaryData::name##_jsonSize, BinaryData::name##_BG_json, BinaryData::name##_BG_jsonSize, w, h }

// Nine knobs, each contributing a knob text and a background text, make the 18 texts counted
// later.
const std::vector<AnimationCase> animations {
    QUMA_KNOB (Punch_New2, 140, 120),
    QUMA_KNOB (Attack,     128, 100),
    QUMA_KNOB (Release,    128, 100),
    QUMA_KNOB (Ratio,      120, 120),
    QUMA_KNOB (Harmonics,  160, 120),
    QUMA_KNOB (Shape,      180, 120),
    QUMA_KNOB (Tilt,       160, 120),
    QUMA_KNOB (Preserve_L,  86,  86),
    QUMA_KNOB (Preserve_R,  86,  86),
};

#undef QUMA_KNOB

struct Rendered
{
    // Each pixel is one 32-bit word, and anyVisible treats its top byte as alpha. The buffer
    // starts all zero, so a pixel the render never touches counts as invisible.
    std::vector<uint32_t> pixels;

    bool anyVisible() const
    {
        for (auto p : pixels)
            if ((p >> 24) != 0)
                return true;
        return false;
    }
};

/** Loads a text with rlottie, closing the handle again when it goes. */
struct LoadedAnimation
{
    // The key is handed to rlottie along with the text. The tests give each text its own key so
    // that no two loads share one. handle stays null when the text fails to load, and every test
    // asserts on that before rendering.
    explicit LoadedAnimation (const char* text, const juce::String& key)
        : handle (lottie_animation_from_data (text, key.toRawUTF8(), ""))
    {
    }

    ~LoadedAnimation()
    {
        if (handle != nullptr)
            lottie_animation_destroy (handle);
    }

    // Zero-fills a width x height buffer, then renders one frame into it with a stride of width *
    // 4 bytes, one 32-bit word per pixel.
    Rendered render (size_t frame, size_t width, size_t height) const
    {
        Rendered r;
        r.pixels.assign (width * height, 0);
        lottie_animation_render (handle, frame, r.pixels.data(), width, height, width * 4);
        return r;
    }

    Lottie_Animation* handle;
};

// Visits each animation twice, the knob under its name and the background with "_BG" appended.
// Both visits get the same AnimationCase, so the canvas-size checks apply to both texts.
void forEachAnimationText (const std::function<void (const juce::String& label, const char* text, int size,
                                                     const AnimationCase& knob)>& visit)
{
    for (const auto& a : animations)
    {
        visit (juce::String (a.name), a.knob, a.knobSize, a);
        visit (juce::String (a.name) + "_BG", a.background, a.backgroundSize, a);
    }
}
} // namespace

TEST (EmbeddedAnimations, AreTerminatedAsciiTexts)
{
    forEachAnimationText ([] (const juce::String& label, const char* text, int size, const AnimationCase&)
    {
        SCOPED_TRACE (label);
        // ASSERT inside the lambda returns only from the lambda. A failing text stops its own
        // checks, but the remaining texts are still visited.
        ASSERT_GT (size, 0);
        // Reads the byte just past the listed size; it must be the terminator so the text can be
        // passed on as a C string.
        EXPECT_EQ ('\0', text[size]) << "a C string must end right after the file";
        // strlen equal to the size also proves there is no zero byte inside the text.
        EXPECT_EQ ((size_t) size, std::strlen (text));

        for (int i = 0; i < size; ++i)
            ASSERT_LT ((unsigned char) text[i], 128u) << "byte " << i;
    });
}

TEST (EmbeddedAnimations, DeclareFormatTimingAndCanvas)
{
    forEachAnimationText ([] (const juce::String& label, const char* text, int, const AnimationCase& a)
    {
        SCOPED_TRACE (label);
        const auto json = juce::JSON::parse (juce::String (text));
        ASSERT_TRUE (json.isObject());

        EXPECT_EQ (juce::String ("5.8.1"), json["v"].toString());
        EXPECT_EQ (30.0, (double) json["fr"]);
        EXPECT_EQ (0.0, (double) json["ip"]);
        // An in point of 0 and an out point of 128 give frames 0 to 127, the range the render test
        // uses as first and last.
        EXPECT_EQ (128.0, (double) json["op"]);
        EXPECT_EQ (a.width, (int) json["w"]);
        EXPECT_EQ (a.height, (int) json["h"]);
        EXPECT_EQ (0, (int) json["ddd"]);

        // No image assets, no markers, nothing but shape and null layers.
        const auto* assets = json["assets"].getArray();
        EXPECT_TRUE (assets == nullptr || assets->isEmpty());
        const auto* markers = json["markers"].getArray();
        EXPECT_TRUE (markers == nullptr || markers->isEmpty());

        const auto* layers = json["layers"].getArray();
        ASSERT_NE (nullptr, layers);
        ASSERT_FALSE (layers->isEmpty());
        bool hasShapeLayer = false;

        for (const auto& layer : *layers)
        {
            const int type = layer["ty"];
            EXPECT_TRUE (type == 4 || type == 3) << "layer type " << type;
            hasShapeLayer = hasShapeLayer || type == 4;
        }

        EXPECT_TRUE (hasShapeLayer);
    });
}

TEST (EmbeddedAnimations, LoadWith128FramesAndTheirCanvasSize)
{
    forEachAnimationText ([] (const juce::String& label, const char* text, int, const AnimationCase& a)
    {
        SCOPED_TRACE (label);
        // The label differs between a knob's two texts, for example "Attack" and "Attack_BG", so
        // each load has its own key.
        LoadedAnimation anim (text, label);
        ASSERT_NE (nullptr, anim.handle);
        EXPECT_EQ (128u, lottie_animation_get_totalframe (anim.handle));
        EXPECT_DOUBLE_EQ (30.0, lottie_animation_get_framerate (anim.handle));

        size_t w = 0, h = 0;
        lottie_animation_get_size (anim.handle, &w, &h);
        EXPECT_EQ ((size_t) a.width, w);
        EXPECT_EQ ((size_t) a.height, h);
    });
}

TEST (EmbeddedAnimations, KnobLayersMoveAndBackgroundsShowAFace)
{
    for (const auto& a : animations)
    {
        SCOPED_TRACE (a.name);
        // Renders at twice the declared canvas. For example, Attack's 128 x 100 becomes 256 x 200
        // pixels.
        const auto w = (size_t) a.width * 2, h = (size_t) a.height * 2;

        LoadedAnimation knob (a.knob, juce::String (a.name) + "-knob");
        ASSERT_NE (nullptr, knob.handle);
        const auto first = knob.render (0, w, h);
        // Frames 0, 64 and 127 are the first, middle and last of the 128 frames.
        const auto middle = knob.render (64, w, h);
        const auto last = knob.render (127, w, h);
        EXPECT_TRUE (first.anyVisible());
        EXPECT_NE (first.pixels, last.pixels) << "the two ends of the knob must look different";
        EXPECT_NE (first.pixels, middle.pixels);
        EXPECT_NE (middle.pixels, last.pixels);

        LoadedAnimation face (a.background, juce::String (a.name) + "-face");
        ASSERT_NE (nullptr, face.handle);
        const auto faceStart = face.render (0, w, h);
        EXPECT_TRUE (faceStart.anyVisible());
        EXPECT_EQ (faceStart.pixels, face.render (127, w, h).pixels) << "the dial face does not move";
    }
}

TEST (EmbeddedAnimations, GiveEighteenDifferentCacheKeys)
{
    // Distinct string hashes for all texts mean no two embedded animations are the same text.
    std::set<int> hashes;
    forEachAnimationText ([&] (const juce::String&, const char* text, int, const AnimationCase&)
    {
        hashes.insert (juce::String (text).hashCode());
    });
    // 9 knobs x 2 texts = 18.
    EXPECT_EQ (18u, hashes.size());
}

TEST (EmbeddedResources, HoldExactlyTheListedFiles)
{
    // 12 pictures, 2 fonts, 18 animations: nothing stray gets compiled in.
    EXPECT_EQ (32, BinaryData::namedResourceListSize);
}
