#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Painting components into images headless and comparing what came out. */
namespace PaintedImages
{
    /** The component and its children painted into a transparent ARGB image of its size. */
    inline juce::Image paintToImage (juce::Component& c)
    {
        juce::Image image (juce::Image::ARGB, juce::jmax (1, c.getWidth()), juce::jmax (1, c.getHeight()), true);
        juce::Graphics g (image);
        c.paintEntireComponent (g, false);
        return image;
    }

    /** True when both images have the same size and every pixel is identical. */
    inline bool samePixels (const juce::Image& a, const juce::Image& b)
    {
        if (a.getBounds() != b.getBounds())
            return false;

        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;
        return true;
    }
}
