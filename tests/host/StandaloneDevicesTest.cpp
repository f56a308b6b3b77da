// The audio systems that the Standalone offers in its audio settings. Its device code is the
// plug-in library's, so an AudioDeviceManager here lists what the Standalone's settings list.
#include <gtest/gtest.h>
#include <juce_audio_devices/juce_audio_devices.h>

#include <cstdlib>

namespace
{
juce::AudioIODeviceType* findType (juce::AudioDeviceManager& manager, const juce::String& name)
{
    for (auto* type : manager.getAvailableDeviceTypes())
        if (type->getTypeName() == name)
            return type;

    return nullptr;
}
}

TEST (StandaloneDevices, OffersJackNextToAlsa)
{
    juce::AudioDeviceManager manager;

    for (const auto* name : { "ALSA", "JACK" })
        EXPECT_NE (findType (manager, name), nullptr) << name;
}

TEST (StandaloneDevices, WithoutAJackServerJackListsNoDevicesAndStartsNone)
{
    // A server name that no JACK server runs under: as on a machine without JACK (the library
    // is never told to start a server).
    struct NoServer
    {
        NoServer() { setenv ("JACK_DEFAULT_SERVER", "quma-test-no-such-server", 1); }
        ~NoServer() { unsetenv ("JACK_DEFAULT_SERVER"); }
    } noServer;

    juce::AudioDeviceManager manager;
    auto* jack = findType (manager, "JACK");
    ASSERT_NE (jack, nullptr);
    jack->scanForDevices();
    EXPECT_TRUE (jack->getDeviceNames (false).isEmpty());
    EXPECT_TRUE (jack->getDeviceNames (true).isEmpty());

    manager.setCurrentAudioDeviceType ("JACK", true);
    EXPECT_EQ (manager.getCurrentAudioDevice(), nullptr);
}
