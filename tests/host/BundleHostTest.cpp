// quma-bundle-host given an LV2 bundle on a machine where other LV2 plug-ins are installed: it
// loads the plug-in of that bundle, or refuses with a message and a failing exit code.
#include "TestSupport.h"

#include <gtest/gtest.h>

#if defined (QUMA_BUNDLE_HOST_EXE) && defined (QUMA_LV2_BUNDLE)
namespace
{
// A bundle in ~/.lv2 that claims QUMA-2's URI with a newer version, so hosts take it instead.
const char* const newerCopyManifest = R"(@prefix lv2: <http://lv2plug.in/ns/lv2core#> .
<urn:zubo-audio:quma-2> a lv2:Plugin ; lv2:binary <QUMA-2.so> ; lv2:minorVersion 99 ; lv2:microVersion 0 .
)";

// A plug-in in a bundle of its own, with a URI that no other bundle describes.
const char* const outOfReachManifest = R"(@prefix lv2: <http://lv2plug.in/ns/lv2core#> .
<http://example.org/out-of-reach> a lv2:Plugin ; lv2:binary <out-of-reach.so> .
)";

struct BundleCase
{
    const char* what;
    bool newerCopyInstalled;
    juce::File bundle;
    int exitCode;
    const char* expectedOutput;
};

class BundleHostTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TestSupport::clearDataFolder();
        ASSERT_TRUE (lv2Folder.createDirectory());
        ASSERT_TRUE (juce::File (QUMA_TEST_FIXTURES "/lv2/Other.lv2").copyDirectoryTo (lv2Folder.getChildFile ("Other.lv2")));
    }

    /** Runs the bundle host without a display (no editor), with the test home's ~/.lv2. */
    std::pair<int, juce::String> run (const juce::File& bundle) const
    {
        juce::ChildProcess process;
        const juce::StringArray command { "env", "-u", "DISPLAY", "HOME=" + home.getFullPathName(),
                                          QUMA_BUNDLE_HOST_EXE, bundle.getFullPathName() };

        if (! process.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
            return { -1, "could not start " + command.joinIntoString (" ") };

        auto output = process.readAllProcessOutput();
        process.waitForProcessToFinish (120000);
        return { (int) process.getExitCode(), output };
    }

    juce::File home = TestSupport::getDataFolder().getChildFile ("home");
    juce::File lv2Folder = home.getChildFile (".lv2");
};
}

TEST_F (BundleHostTest, LoadsThePluginOfTheGivenLV2BundleOrRefuses)
{
    const auto scratch = TestSupport::getDataFolder().getChildFile ("bundles");
    const auto empty = scratch.getChildFile ("Empty.lv2");
    ASSERT_TRUE (empty.createDirectory());

    // LV2 search paths are separated by ':', so no host searches a folder whose name holds one.
    const auto outOfReach = scratch.getChildFile ("a:b").getChildFile ("OutOfReach.lv2");
    ASSERT_TRUE (outOfReach.getChildFile ("manifest.ttl").create());
    ASSERT_TRUE (outOfReach.getChildFile ("manifest.ttl").replaceWithText (outOfReachManifest));

    const BundleCase cases[] = {
        { "another plug-in installed", false, juce::File (QUMA_LV2_BUNDLE), 0, "(urn:zubo-audio:quma-2)" },
        { "a bundle with no files", false, empty, 1, "no plug-in found in " },
        { "a bundle that describes no plug-in", false, juce::File (QUMA_TEST_FIXTURES "/lv2/NoPlugin.lv2"), 1, "no plug-in found in " },
        { "a newer copy installed", true, juce::File (QUMA_LV2_BUNDLE), 1, "/.lv2/Copy.lv2, which LV2 hosts load in its place" },
        { "a bundle no host can find", false, outOfReach, 1, "/a:b/OutOfReach.lv2 is not found where LV2 hosts look for it" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto copy = lv2Folder.getChildFile ("Copy.lv2");
        copy.deleteRecursively();

        if (c.newerCopyInstalled)
        {
            ASSERT_TRUE (copy.getChildFile ("manifest.ttl").create());
            ASSERT_TRUE (copy.getChildFile ("manifest.ttl").replaceWithText (newerCopyManifest));
        }

        const auto [exitCode, output] = run (c.bundle);
        EXPECT_EQ (exitCode, c.exitCode) << output;
        EXPECT_TRUE (output.contains (c.expectedOutput)) << output;

        if (c.exitCode != 0)
        {
            EXPECT_TRUE (output.contains ("quma-bundle-host: ")) << output;
        }
    }
}
#endif
