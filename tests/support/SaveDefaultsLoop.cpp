// A second instance for tests to run as a process of its own: it saves the default state over
// and over, the attack time taking the values given on the command line in turn, until it is
// killed. It says "saving" once its first save is done. It uses the data folder it inherits
// (XDG_DATA_HOME), which is the test's own.
#include "HostStandIn.h"
#include "PluginProcessor.h"

#include <iostream>

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juceInit;

    juce::Array<float> attackTimes;

    for (int i = 1; i < argc; ++i)
        attackTimes.add (juce::String (argv[i]).getFloatValue());

    if (attackTimes.isEmpty())
        return 1;

    HostStandIn host;
    auto& processor = dynamic_cast<TemplateEffectAudioProcessor&> (host.getProcessor());

    for (int i = 0;; ++i)
    {
        host.setParameter ("attackId", attackTimes[i % attackTimes.size()]);
        processor.saveAsDefault();

        if (i == 0)
            std::cout << "saving" << std::endl;
    }
}
