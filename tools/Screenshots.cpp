#include "Screenshots.h"

#include <iostream>

bool saveScreenshot (juce::Component& component, float scale, const juce::File& file)
{
    const auto image = component.createComponentSnapshot (component.getLocalBounds(), true, scale);
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    bool ok = out.openedOk() && png.writeImageToStream (image, out);
    out.flush();
    ok = ok && out.getStatus().wasOk();
    std::cout << (ok ? "wrote " : "FAILED ") << file.getFullPathName() << " (" << image.getWidth() << " x "
              << image.getHeight() << ")" << std::endl;
    return ok;
}
