// Loading, rendering and tearing down Lottie animations through RLottieManager,
// RLottieAnimation and RLottieComponent.
#include "PaintedImages.h"
#include "RLottieComponent.h"

#include <BinaryData.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using PaintedImages::paintToImage;
using PaintedImages::samePixels;

/** Records what the components ask of the renderer. Each entry forwards to rlottie unless the
    handle is the fake one, so real animations still render. */
struct Calls
{
    // The lists fill in call order and are static, so they outlive each test until reset clears
    // them.
    static inline std::vector<std::string> keys;
    static inline std::vector<std::string> resourcePaths;
    static inline std::vector<size_t> renderedFrames;
    static inline std::vector<std::pair<size_t, size_t>> renderSizes;
    static inline std::vector<Lottie_Animation*> destroyed;
    static inline bool loadFake = false;     // the load entry hands out fakeHandle instead of parsing

    // fakeHandle is the address of this byte: non-null and never a real rlottie handle. Calls only
    // compares it and never passes it to rlottie.
    static inline char fakeStorage = 0;
    static Lottie_Animation* fakeHandle() { return reinterpret_cast<Lottie_Animation*> (&fakeStorage); }

    static void reset()
    {
        keys.clear();
        resourcePaths.clear();
        renderedFrames.clear();
        renderSizes.clear();
        destroyed.clear();
        loadFake = false;
    }

    static Lottie_Animation* load (const char* data, const char* key, const char* resourcePath)
    {
        keys.emplace_back (key);
        resourcePaths.emplace_back (resourcePath);
        // Outside the manager, this name is rlottie's own loader, so real text is still parsed
        // unless loadFake is set.
        return loadFake ? fakeHandle() : lottie_animation_from_data (data, key, resourcePath);
    }

    static void destroy (Lottie_Animation* handle)
    {
        destroyed.push_back (handle);
        if (handle != fakeHandle())
            lottie_animation_destroy (handle);
    }

    static void render (Lottie_Animation* handle, size_t frame, uint32_t* buffer, size_t w, size_t h, size_t stride)
    {
        // The frame and size are recorded even for the fake handle, so tests can count renders
        // without a real animation.
        renderedFrames.push_back (frame);
        renderSizes.emplace_back (w, h);
        if (handle != fakeHandle())
            lottie_animation_render (handle, frame, buffer, w, h, stride);
    }

    static size_t totalFrames (const Lottie_Animation* handle)
    {
        // The fake reports 128 frames, the same count the knob animation reports.
        return handle == fakeHandle() ? 128 : lottie_animation_get_totalframe (handle);
    }
};

/** A manager whose entries go through Calls. */
struct RecordingManager : RLottieManager
{
    RecordingManager()
    {
        // init must run first. Calling it after these assignments would put back the unrecorded
        // entries.
        init();
        lottie_animation_from_data = &Calls::load;
        lottie_animation_destroy = &Calls::destroy;
        lottie_animation_render = &Calls::render;
        lottie_animation_get_totalframe = &Calls::totalFrames;
    }
};

juce::String knobText()       { return juce::String::fromUTF8 (BinaryData::Punch_New2_json); }
juce::String backgroundText() { return juce::String::fromUTF8 (BinaryData::Punch_New2_BG_json); }

// Returns true at the first pixel with any alpha, and false for an image with no pixels.
bool anyVisible (const juce::Image& image)
{
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() != 0)
                return true;
    return false;
}


class RLottieComponentTest : public ::testing::Test
{
protected:
    // The recorded calls are static, so they are cleared on both sides to keep tests from seeing
    // each other's calls.
    void SetUp() override { Calls::reset(); }
    void TearDown() override { Calls::reset(); }

    RecordingManager manager;
};
} // namespace

//==================================================================================================

TEST (RLottieManagerInit, FillsEveryEntry)
{
    // A manager that has not been initialised holds null entries.
    RLottieManager manager;
    EXPECT_EQ (nullptr, manager.lottie_animation_from_data);
    EXPECT_EQ (nullptr, manager.lottie_animation_render);

    manager.init();
    EXPECT_NE (nullptr, manager.lottie_animation_from_data);
    EXPECT_NE (nullptr, manager.lottie_animation_destroy);
    EXPECT_NE (nullptr, manager.lottie_animation_render);
    EXPECT_NE (nullptr, manager.lottie_animation_get_totalframe);
}

TEST_F (RLottieComponentTest, LoadingReadsFramesAndMakesATwiceSizedImage)
{
    RLottieComponent component (&manager);
    component.setSize (46, 40);
    // A non-zero frame set before loading shows that loading sets it back to 0.
    component.currentFrame = 17;
    component.loadAnimation (knobText());

    ASSERT_NE (nullptr, component.animation);
    const auto& anim = *component.animation;
    EXPECT_NE (nullptr, anim.handle);
    EXPECT_EQ (128, anim.totalFrames);
    // A scale of 2 makes the image twice the component's size: 46 by 40 gives 92 by 80.
    EXPECT_EQ (2.0f, anim.scale);
    EXPECT_EQ (0, component.currentFrame) << "loading returns to frame 0";
    EXPECT_EQ (46, anim.width);
    EXPECT_EQ (40, anim.height);
    EXPECT_EQ (juce::Rectangle<int> (0, 0, 92, 80), anim.image.getBounds());
    // -1 means no frame has been rendered yet, so the first paint always renders.
    EXPECT_EQ (-1, anim.lastRenderedFrame);
    // The component is not opaque, so whatever lies behind it shows through transparent pixels.
    EXPECT_FALSE (component.isOpaque());
}

TEST_F (RLottieComponentTest, PassesTheCacheKeyAndResourcePath)
{
    // The key is the decimal text of JUCE's 32-bit string hash over the text's code points.
    const struct { juce::String text; const char* key; } cases[] {
        { "abc", "96354" },
        { juce::String::charToString ((juce::juce_wchar) 0xE9), "233" },   // a code point, not its two UTF-8 bytes
        { "QUMA-2", "-1895148963" },                                        // negative hashes keep their sign
    };

    // Each case resets the record, so keys[0] is always the key from this case's load.
    for (const auto& c : cases)
    {
        Calls::reset();
        RLottieComponent component (&manager);
        component.loadAnimation (c.text);

        ASSERT_EQ (1u, Calls::keys.size());
        EXPECT_EQ (std::string (c.key), Calls::keys[0]);
        // Every load passes the same fixed resource path.
        EXPECT_EQ (std::string ("D:\\"), Calls::resourcePaths[0]);
        // These texts are not Lottie data, so the real loader returns null and the frame count
        // stays 0.
        EXPECT_EQ (nullptr, component.animation->handle) << "rlottie rejects text that is not an animation";
        EXPECT_EQ (0, component.animation->totalFrames);
    }

    Calls::reset();
    // Two loads of the same text give the same key, so the key depends only on the text.
    RLottieComponent a (&manager), b (&manager);
    a.loadAnimation (knobText());
    b.loadAnimation (knobText());
    ASSERT_EQ (2u, Calls::keys.size());
    EXPECT_EQ (Calls::keys[0], Calls::keys[1]);
}

TEST_F (RLottieComponentTest, ClampsTheFrameToTheFrameCount)
{
    RLottieComponent component (&manager);
    component.setSize (40, 40);
    component.loadAnimation (knobText());

    // Frames are clamped to 0 through 128, the frame count itself, not count minus one. So 200
    // renders 128 and -5 renders 0.
    const struct { int frame; size_t rendered; } cases[] {
        { 200, 128 }, { 128, 128 }, { 127, 127 }, { 64, 64 }, { 0, 0 }, { -5, 0 },
    };

    for (const auto& c : cases)
    {
        // Clearing the cached frame forces a render on every case. Otherwise 128 would be skipped
        // right after 200 had already rendered 128.
        component.animation->lastRenderedFrame = -1;
        Calls::renderedFrames.clear();
        component.currentFrame = c.frame;
        paintToImage (component);

        ASSERT_EQ (1u, Calls::renderedFrames.size()) << "frame " << c.frame;
        EXPECT_EQ (c.rendered, Calls::renderedFrames[0]) << "frame " << c.frame;
        EXPECT_EQ ((int) c.rendered, component.animation->lastRenderedFrame);
    }
}

TEST_F (RLottieComponentTest, RendersOnlyWhenTheFrameOrImageChanges)
{
    RLottieComponent component (&manager);
    component.setSize (40, 33);
    component.loadAnimation (knobText());

    component.currentFrame = 30;
    paintToImage (component);
    paintToImage (component);
    // The second paint finds the same frame already in the image and draws it without rendering.
    EXPECT_EQ (std::vector<size_t> { 30 }, Calls::renderedFrames) << "a repaint of the same frame only draws";

    component.currentFrame = 31;
    paintToImage (component);
    EXPECT_EQ ((std::vector<size_t> { 30, 31 }), Calls::renderedFrames);

    // A new size means a new image, so the same frame is rendered again into it.
    component.setSize (60, 40);
    paintToImage (component);
    EXPECT_EQ ((std::vector<size_t> { 30, 31, 31 }), Calls::renderedFrames);
    // 60 by 40 at scale 2 gives the 120 by 80 render size.
    EXPECT_EQ ((std::pair<size_t, size_t> { 120, 80 }), Calls::renderSizes.back());

    // The same size again keeps the image and the rendered frame.
    component.setSize (60, 40);
    // resized is called with an unchanged size, so the image is kept and the render count stays at
    // 3.
    component.resized();
    paintToImage (component);
    EXPECT_EQ (3u, Calls::renderedFrames.size());
}

TEST_F (RLottieComponentTest, DrawsTheRenderedFrameIntoItsBounds)
{
    RLottieComponent component (&manager);
    component.setSize (46, 40);
    component.loadAnimation (knobText());

    component.currentFrame = 0;
    const auto start = paintToImage (component);
    component.currentFrame = 127;
    const auto end = paintToImage (component);

    EXPECT_TRUE (anyVisible (start));
    // The first and last frames must differ, so the frame number reaches the renderer.
    EXPECT_FALSE (samePixels (start, end));

    RLottieComponent face (&manager);
    face.setSize (46, 40);
    // The background animation must also load and draw something.
    face.loadAnimation (backgroundText());
    EXPECT_TRUE (anyVisible (paintToImage (face)));
}

TEST_F (RLottieComponentTest, LoadingAgainDestroysThePreviousHandle)
{
    RLottieComponent component (&manager);
    component.loadAnimation (knobText());
    auto* first = component.animation->handle;
    ASSERT_NE (nullptr, first);
    EXPECT_TRUE (Calls::destroyed.empty());

    component.loadAnimation (backgroundText());
    // Only the first handle is destroyed by the second load; the new handle stays alive.
    EXPECT_EQ (std::vector<Lottie_Animation*> { first }, Calls::destroyed);

    auto* second = component.animation->handle;
    // Dropping the animation destroys its handle, after the first, in that order.
    component.animation.reset();
    EXPECT_EQ ((std::vector<Lottie_Animation*> { first, second }), Calls::destroyed);
}

TEST_F (RLottieComponentTest, DestroyingTheComponentDestroysItsHandle)
{
    Lottie_Animation* handle = nullptr;
    {
        RLottieComponent component (&manager);
        component.loadAnimation (knobText());
        handle = component.animation->handle;
    }
    // The component's destruction destroys its handle once, through the manager's entries.
    EXPECT_EQ (std::vector<Lottie_Animation*> { handle }, Calls::destroyed);
}

TEST_F (RLottieComponentTest, OutlivingTheManagerIsHarmless)
{
    // A fake handle: with the manager gone the component must not touch it, and nothing real leaks.
    Calls::loadFake = true;
    // The component gets its own manager so the test can destroy it while the component lives.
    // With loadFake set, the "{}" text is never parsed.
    auto ownManager = std::make_unique<RecordingManager>();
    auto component = std::make_unique<RLottieComponent> (ownManager.get());
    component->setSize (20, 20);
    component->loadAnimation ("{}");
    ASSERT_EQ (Calls::fakeHandle(), component->animation->handle);

    ownManager.reset();
    // Once its manager is destroyed, the component's manager pointer reads null.
    EXPECT_EQ (nullptr, component->manager.get());

    // It keeps drawing the frame it has (its copy of the render entry still works) ...
    component->currentFrame = 5;
    paintToImage (*component);
    // The frame reaches Calls::render and is recorded, but it is not forwarded, since the handle
    // is the fake one.
    EXPECT_EQ (std::vector<size_t> { 5 }, Calls::renderedFrames);

    // ... and a new load finds no manager: no handle, no frames, nothing rendered.
    component->loadAnimation ("{}");
    EXPECT_EQ (nullptr, component->animation->handle);
    EXPECT_EQ (0, component->animation->totalFrames);
    // With no manager, the new animation has no render entry at all.
    EXPECT_EQ (nullptr, component->animation->renderFunction);

    component.reset();
    // Nothing is ever destroyed: not the fake handle and not the handle replaced by the second
    // load.
    EXPECT_TRUE (Calls::destroyed.empty());
}

TEST_F (RLottieComponentTest, WithoutAUsableManagerShowsNothing)
{
    RLottieManager uninitialised;

    struct Case { const char* label; RLottieManager* manager; juce::String text; };
    // The three cases cover no manager, an uninitialised manager with null entries, and text
    // rlottie rejects. Each still leaves an animation object.
    const Case cases[] {
        { "no manager", nullptr, knobText() },
        { "manager before init", &uninitialised, knobText() },
        { "text rlottie rejects", &manager, "{ not lottie" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        Calls::reset();
        RLottieComponent component (c.manager);
        component.setSize (30, 30);
        component.loadAnimation (c.text);

        ASSERT_NE (nullptr, component.animation);
        EXPECT_EQ (nullptr, component.animation->handle);
        EXPECT_EQ (0, component.animation->totalFrames);

        // Even with a frame asked for, painting draws nothing and never calls render.
        component.currentFrame = 10;
        EXPECT_FALSE (anyVisible (paintToImage (component)));
        EXPECT_TRUE (Calls::renderedFrames.empty());
    }
}

TEST_F (RLottieComponentTest, EmptyOrSizelessComponentsPaintSafely)
{
    // No animation is loaded, yet painting still works and draws nothing.
    RLottieComponent empty (&manager);
    empty.setSize (10, 10);
    EXPECT_FALSE (anyVisible (paintToImage (empty)));

    RLottieComponent sizeless (&manager);
    // No size was set, so loading makes no valid image and painting must not render.
    sizeless.loadAnimation (knobText());
    EXPECT_FALSE (sizeless.animation->image.isValid());
    paintToImage (sizeless);

    RLottieComponent flat (&manager);
    // A zero height gives an invalid image, just as having no size does.
    flat.setSize (30, 0);
    flat.loadAnimation (knobText());
    EXPECT_FALSE (flat.animation->image.isValid());
    paintToImage (flat);

    // None of the three components reached the renderer.
    EXPECT_TRUE (Calls::renderedFrames.empty());
}
