/*
 * Writes screenshot pictures as PNG files and builds a synthetic pointer event for hover states.
 * saveScreenshot takes a snapshot of a component, children included, at the given scale and passes
 * it to saveImage, which writes the file and prints one line reporting success or failure.
 */
#include "Screenshots.h"

#include <iostream>

bool saveScreenshot (juce::Component& component, float scale, const juce::File& file)
{
    return saveImage (component.createComponentSnapshot (component.getLocalBounds(), true, scale), file);
}

bool saveImage (const juce::Image& image, const juce::File& file)
{
    // JUCE's FileOutputStream appends to an existing file, so the old file is removed first;
    // without this, a rerun would add a second PNG after the first.
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    bool ok = out.openedOk() && png.writeImageToStream (image, out);
    // Flushing before checking the status means errors in writing the buffered PNG data also make
    // the result false.
    out.flush();
    ok = ok && out.getStatus().wasOk();
    std::cout << (ok ? "wrote " : "FAILED ") << file.getFullPathName() << " (" << image.getWidth() << " x "
              << image.getHeight() << ")" << std::endl;
    return ok;
}

juce::MouseEvent pointerAt (juce::Component& c)
{
    // Both the event position and the mouse-down position are the centre, with no modifiers and
    // zero clicks, and `c` is both the event and the original component.
    const auto centre = c.getLocalBounds().getCentre().toFloat();
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), centre, {},
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &c, &c, now, centre, now, 0, false);
}

