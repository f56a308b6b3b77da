// Whether the editor paints through OpenGL: from what the X server offers, the two environment
// switches and the renderer's name.
#include "OpenGLChoice.h"

#include <gtest/gtest.h>

TEST (OpenGLChoice, FollowsTheServerTheSwitchesAndTheRenderer)
{
    struct Case
    {
        bool hasGLX;
        const char* force;
        const char* alwaysSoftware;
        const char* renderer;
        bool expectOpenGL;
        bool expectRendererRead;
    };

    const Case cases[] = {
        // Hardware renderers (Mesa's own drivers name their LLVM too, but are no llvmpipe).
        { true, "", "", "NVIDIA GeForce RTX 3060/PCIe/SSE2", true, true },
        { true, "", "", "AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-13-amd64)", true, true },
        { true, "", "", "Mesa Intel(R) UHD Graphics 620 (KBL GT2)", true, true },
        // Software rasterizers, in any letter case, and no renderer at all.
        { true, "", "", "llvmpipe (LLVM 15.0.6, 256 bits)", false, true },
        { true, "", "", "LLVMPIPE (LLVM 11.0.1, 128 bits)", false, true },
        { true, "", "", "softpipe", false, true },
        { true, "", "", "Software Rasterizer", false, true },
        { true, "", "", "Mesa swrast", false, true },
        { true, "", "", "", false, true },
        { true, "", "", "   ", false, true },
        // LIBGL_ALWAYS_SOFTWARE decides without a context; its "off" words leave it to the renderer.
        { true, "", "1", "NVIDIA GeForce RTX 3060/PCIe/SSE2", false, false },
        { true, "", "true", "NVIDIA GeForce RTX 3060/PCIe/SSE2", false, false },
        { true, "", "Yes", "NVIDIA GeForce RTX 3060/PCIe/SSE2", false, false },
        { true, "", "0", "NVIDIA GeForce RTX 3060/PCIe/SSE2", true, true },
        { true, "", "false", "NVIDIA GeForce RTX 3060/PCIe/SSE2", true, true },
        { true, "", "0", "llvmpipe (LLVM 15.0.6, 256 bits)", false, true },
        // The force switch wins over a software renderer and LIBGL_ALWAYS_SOFTWARE ...
        { true, "1", "", "llvmpipe (LLVM 15.0.6, 256 bits)", true, false },
        { true, " on ", "", "llvmpipe (LLVM 15.0.6, 256 bits)", true, false },
        { true, "1", "1", "", true, false },
        { true, "0", "", "llvmpipe (LLVM 15.0.6, 256 bits)", false, true },
        { true, "no", "", "NVIDIA GeForce RTX 3060/PCIe/SSE2", true, true },
        // ... but never over a server without GLX, where the render thread would crash.
        { false, "", "", "NVIDIA GeForce RTX 3060/PCIe/SSE2", false, false },
        { false, "1", "", "NVIDIA GeForce RTX 3060/PCIe/SSE2", false, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ("GLX ") + (c.hasGLX ? "yes" : "no") + ", force \"" + c.force + "\", always software \""
                      + c.alwaysSoftware + "\", renderer \"" + c.renderer + "\"");
        bool rendererRead = false;
        const auto renderer = [&]
        {
            rendererRead = true;
            return juce::String (c.renderer);
        };

        EXPECT_EQ (OpenGLChoice::shouldUseOpenGL (c.hasGLX, c.force, c.alwaysSoftware, renderer), c.expectOpenGL);
        EXPECT_EQ (rendererRead, c.expectRendererRead);
    }
}
