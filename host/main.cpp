// quma-host: renders audio through the plug-in from the command line, the way a host would.
#include "HostStandIn.h"
#include "PlatformPaths.h"
#include "PluginProcessor.h"
#include "PresetLibraryScan.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include <cmath>
#include <iostream>

namespace
{
// Thrown for any bad argument or file problem. main catches it, prints the message after the
// program name, and exits with 1.
struct UsageError
{
    juce::String message;
};

void printUsage()
{
    std::cerr << "usage:\n"
                 "  quma-host params\n"
                 "  quma-host render --in IN.wav --out OUT.wav [--block N] [--set ID=VALUE ...]\n"
                 "                   [--state-in FILE] [--state-out FILE] [--preset FILE]\n"
                 "  quma-host demo [--out FILE.wav]\n"
                 "  quma-host preset save FILE [--set ID=VALUE ...]\n"
                 "  quma-host preset list\n";
}

// Both values are linear gains, with 1.0 at full scale.
struct Levels
{
    float peak = 0.0f;
    float rms = 0.0f;
};

// Peak is the largest magnitude on any channel. RMS pools every sample of every channel into one
// mean, so a stereo buffer with one silent channel reads about 3 dB below the other channel's own
// RMS.
Levels measure (const juce::AudioBuffer<float>& buffer)
{
    Levels levels;
    double sum = 0.0;

    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        levels.peak = juce::jmax (levels.peak, buffer.getMagnitude (ch, 0, buffer.getNumSamples()));

        for (int i = 0; i < buffer.getNumSamples(); ++i)
            sum += (double) buffer.getSample (ch, i) * buffer.getSample (ch, i);
    }

    const auto count = (double) buffer.getNumChannels() * buffer.getNumSamples();
    // An empty buffer gives 0 instead of dividing by zero.
    levels.rms = count > 0 ? (float) std::sqrt (sum / count) : 0.0f;
    return levels;
}

juce::String decibels (float gain)
{
    // Silence is floored at -200 dB, so a gain of 0 prints "-200.00 dBFS".
    return juce::String (juce::Decibels::gainToDecibels (gain, -200.0f), 2) + " dBFS";
}

/** A few seconds of drum-like bursts over a bass tone, the same every time. */
juce::AudioBuffer<float> makeDemoSignal (double sampleRate)
{
    // Four seconds with a beat every quarter second gives sixteen beats; at 48000 Hz each beat is
    // 12000 samples.
    const int length = (int) (sampleRate * 4.0);
    juce::AudioBuffer<float> buffer (2, length);
    // The seed is fixed, so the noise, and with it the whole signal, repeats exactly on every run.
    juce::Random random (0x5eed);
    const double beat = sampleRate * 0.25;

    for (int i = 0; i < length; ++i)
    {
        const double t = i / sampleRate;
        // sinceBeat counts seconds from the start of the current beat. beatIndex decides the drum:
        // even beats carry the kick, odd beats the snare.
        const double sinceBeat = std::fmod ((double) i, beat) / sampleRate;
        const int beatIndex = (int) (i / beat);

        const double bass = 0.2 * std::sin (2.0 * juce::MathConstants<double>::pi * 55.0 * t);
        // The kick's pitch sweeps from 170 Hz (50 + 120) at the start of the beat toward 50 Hz,
        // while its level decays.
        const double kick = (beatIndex % 2 == 0) ? 0.8 * std::exp (-sinceBeat * 30.0)
                                                        * std::sin (2.0 * juce::MathConstants<double>::pi * (50.0 + 120.0 * std::exp (-sinceBeat * 40.0)) * sinceBeat)
                                                  : 0.0;
        const double noise = random.nextDouble() * 2.0 - 1.0;
        const double snare = (beatIndex % 2 == 1) ? 0.5 * std::exp (-sinceBeat * 25.0) * noise : 0.0;
        const double hat = 0.08 * std::exp (-sinceBeat * 120.0) * (random.nextDouble() * 2.0 - 1.0);

        buffer.setSample (0, i, (float) (bass + kick + snare + hat));
        // The right channel gets less snare and an inverted hat, so the two channels differ.
        buffer.setSample (1, i, (float) (bass + kick + 0.8 * snare - hat));
    }

    return buffer;
}

juce::AudioBuffer<float> readWav (const juce::File& file, double& sampleRate)
{
    if (! file.existsAsFile())
        throw UsageError { "cannot read '" + file.getFullPathName() + "': no such file" };

    juce::WavAudioFormat wav;
    // The reader is given the stream, and the true lets it delete the stream even when opening
    // fails.
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));

    if (reader == nullptr || reader->numChannels < 1 || reader->sampleRate <= 0)
        throw UsageError { "cannot read '" + file.getFullPathName() + "': not a WAV file this program understands" };

    // Lengths above half the int range are refused, so the cast to int below stays in range.
    if (reader->lengthInSamples > (juce::int64) std::numeric_limits<int>::max() / 2)
        throw UsageError { "'" + file.getFullPathName() + "' is too long" };

    juce::AudioBuffer<float> buffer ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&buffer, 0, buffer.getNumSamples(), 0, true, true);
    sampleRate = reader->sampleRate;
    return buffer;
}

void writeWav (const juce::File& file, const juce::AudioBuffer<float>& buffer, double sampleRate)
{
    // Deleted first because a JUCE output stream on an existing file writes after its current end.
    file.deleteFile();
    auto stream = file.createOutputStream();

    if (stream == nullptr)
        throw UsageError { "cannot write '" + file.getFullPathName() + "'" };

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), sampleRate, (unsigned int) buffer.getNumChannels(), 32, {}, 0));

    if (writer == nullptr)
        throw UsageError { "cannot write '" + file.getFullPathName() + "'" };

    // Once the writer exists it owns the stream, so the unique_ptr lets go; on failure the
    // unique_ptr still deletes it. The writer finishes the file when it is destroyed at the end of
    // the function.
    stream.release();
    writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
}

/** Applies ID=VALUE, where VALUE is a number in the parameter's own units or its text. */
void applySetting (HostStandIn& host, const juce::String& setting)
{
    const auto id = setting.upToFirstOccurrenceOf ("=", false, false).trim();
    const auto value = setting.fromFirstOccurrenceOf ("=", false, false).trim();

    // Refuses "=5" (no ID) and "gain" (no "="); without "=", the ID part would otherwise be the
    // whole text.
    if (id.isEmpty() || ! setting.contains ("="))
        throw UsageError { "--set expects ID=VALUE, got '" + setting + "'" };

    // The ID is checked before the value, so "nope=" reports the unknown ID. This check also
    // guarantees that parameter below is not null.
    if (host.findParameter (id) == nullptr)
        throw UsageError { "unknown parameter ID '" + id + "' (see 'quma-host params')" };

    if (value.isEmpty())
        throw UsageError { "no value given for '" + id + "'" };

    // A number in the parameter's units ("12", "-3.5"), a text that starts with one as a host's
    // text field takes it ("23ms", "2.0kHz"), or one of the parameter's own words ("ON", "4x").
    const auto unsigned_ = value.trimCharactersAtStart ("+-");
    // Leading signs are stripped first, so "-3.5", "+.5" and "23ms" count as numbers, while "ON"
    // and "-x" do not.
    const bool startsWithNumber = unsigned_.isNotEmpty()
                                  && (juce::CharacterFunctions::isDigit (unsigned_[0])
                                      || (unsigned_[0] == '.' && juce::CharacterFunctions::isDigit (unsigned_[1])));
    auto* parameter = host.findParameter (id);

    if (startsWithNumber)
    {
        // Refuses text such as "1e999", which parses to infinity.
        if (! std::isfinite (value.getDoubleValue()))
            throw UsageError { "'" + value + "' is not a usable value for '" + id + "'" };

        // A plain number such as "-3.5" is set in real units. Text such as "23ms" goes through the
        // parameter's own text parsing, which reads the unit.
        if (value.containsOnly ("0123456789.-+eE"))
            host.setParameter (id, (float) value.getDoubleValue());
        else
            host.setParameterText (id, value);
    }
    else
    {
        // A word is accepted only if parsing it and printing the result gives back the same text,
        // with case counted. A misspelt word that maps to some value but prints differently is
        // refused.
        if (parameter->getText (parameter->getValueForText (value), 100) != value)
            throw UsageError { "'" + value + "' is not a value of '" + id + "'" };

        host.setParameterText (id, value);
    }
}

void printReport (HostStandIn& host, const juce::AudioBuffer<float>& in, const juce::AudioBuffer<float>& out,
                  double sampleRate, int latency)
{
    const auto inLevels = measure (in);
    const auto outLevels = measure (out);

    std::cout << "sample rate:   " << sampleRate << " Hz, " << in.getNumChannels() << " channel(s), "
              << in.getNumSamples() << " samples\n"
              << "latency:       " << latency << " samples (compensated)\n"
              << "input peak:    " << decibels (inLevels.peak) << ", RMS " << decibels (inLevels.rms) << "\n"
              << "output peak:   " << decibels (outLevels.peak) << ", RMS " << decibels (outLevels.rms) << "\n";

    // Meters are printed only for this plug-in's processor. They are read after the render, so
    // they show the state left by the last block.
    if (auto* quma = dynamic_cast<TemplateEffectAudioProcessor*> (&host.getProcessor()))
    {
        auto& effect = quma->effect;
        std::cout << "gain reduction meter:  " << juce::String (effect.compressor.grMeterDb, 2) << " dB ("
                  << juce::String (effect.getGainReductionValue(), 3) << " of full scale)\n"
                  << "held gain reduction:   " << juce::String (effect.getMaxValue (0), 2) << " dB\n"
                  << "output level meter:    " << juce::String (effect.outputLevelDb.load(), 2) << " dB ("
                  << juce::String (effect.getGradientValue(), 3) << " of full scale)\n"
                  << "held output level:     " << juce::String (effect.getMaxValue (1), 2) << " dB\n";
    }
}

int commandParams (HostStandIn& host)
{
    int index = 0;

    // Prints one tab-separated line per parameter; index is the parameter's position in the
    // processor's list.
    for (auto* parameter : host.getProcessor().getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        const auto& range = ranged->getNormalisableRange();
        std::cout << index++ << "\t" << ranged->paramID << "\t" << ranged->getName (100) << "\t"
                  << "default " << ranged->getText (ranged->getDefaultValue(), 100) << "\t"
                  << "range " << range.start << " .. " << range.end << "\n";
    }

    return 0;
}

TemplateEffectAudioProcessor& getQuma (HostStandIn& host)
{
    // A reference cast throws std::bad_cast instead of returning null.
    return dynamic_cast<TemplateEffectAudioProcessor&> (host.getProcessor());
}

/** Refuses bytes that are no state blob of this plug-in. */
juce::MemoryBlock checkStateBlob (const juce::File& file, juce::MemoryBlock data)
{
    // The size is checked first because parseStateBlob takes an int length. Its result is used
    // only as a yes-or-no answer.
    if (data.getSize() >= (size_t) std::numeric_limits<int>::max()
        || TemplateEffectAudioProcessor::parseStateBlob (data.getData(), (int) data.getSize()) == nullptr)
        throw UsageError { "'" + file.getFullPathName() + "' is not a saved state of this plug-in" };

    return data;
}

/** The bytes of a file that must hold a state blob of this plug-in. */
juce::MemoryBlock readStateBlob (const juce::File& file)
{
    juce::MemoryBlock data;

    // A missing file and a failed read give the same message.
    if (! file.existsAsFile() || ! file.loadFileAsData (data))
        throw UsageError { "cannot read '" + file.getFullPathName() + "'" };

    return checkStateBlob (file, std::move (data));
}

juce::File resolve (const juce::String& path, const juce::File& base)
{
    // An absolute path is used as given; any other path is taken relative to base.
    return juce::File::isAbsolutePath (path) ? juce::File (path) : base.getChildFile (path);
}

/** The preset file that a name given to 'preset save' stands for: a relative name lands in the
    preset library ("Drums/Glue" is the preset "Glue" in the category "Drums"), and the extension
    is added when it is missing. A name that names no preset or one that shows nothing ("",
    "Drums/", "..", "Drums/ ") or leads out of the library ("../x") is refused, with the reason. */
juce::File presetFileNamed (const juce::String& name, const PresetManager& presets)
{
    // Only the part after the last "/" is checked, so "Drums/" fails on its empty last part.
    if (presets.fileNameShowsNothing (name.fromLastOccurrenceOf ("/", false, false)))
        throw UsageError { "'" + name + "' names no preset: give a name, as in 'Drums/Glue'" };

    const auto file = resolve (name, presets.presetFolder);

    // Only relative names must stay inside the folder; an absolute name may point anywhere. For
    // example, "../x" resolves next to the preset folder and is refused.
    if (! juce::File::isAbsolutePath (name) && ! file.isAChildOf (presets.presetFolder))
        throw UsageError { "'" + name + "' leads out of the preset folder " + presets.presetFolder.getFullPathName() };

    return presets.presetFileFor (file);
}

int commandPreset (HostStandIn& host, juce::StringArray args)
{
    auto& presets = *getQuma (host).presetManager;

    if (args.isEmpty())
        throw UsageError { "preset needs 'save FILE' or 'list'" };

    // An empty folder means presets are off; PlatformPaths supplies the reason.
    if (presets.presetFolder == juce::File())
        throw UsageError { "presets are off: " + juce::String (PlatformPaths::noDataFolderReason) };

    const auto action = args[0];
    args.remove (0);

    if (action == "list")
    {
        if (! args.isEmpty())
            throw UsageError { "unknown argument '" + args[0] + "'" };

        // Rescans so that preset files added on disk since the manager was made appear in the
        // list.
        presets.rescanAndUpdate();
        std::cout << "preset folder: " << presets.presetFolder.getFullPathName() << "\n";

        for (auto& preset : presets.getPresetsInCategory (PresetManager::AllCat))
            std::cout << preset.category.toString() << "\t" << preset.name.toString() << "\t"
                      << preset.file.getFullPathName() << "\n";

        // The list above may be partial; the limits come from PresetLibraryScan.
        if (presets.isLibraryCutShort())
            std::cout << "the library was cut short: the walk of the preset folder goes through at most "
                      << PresetLibraryScan::maxFoldersAndLinks << " folders and links, reads at most "
                      << PresetLibraryScan::maxEntries << " names and goes at most " << PresetLibraryScan::maxDepth
                      << " folders deep; presets beyond are not listed\n";

        return 0;
    }

    if (action != "save")
        throw UsageError { "unknown preset action '" + action + "'" };

    // Makes "preset save --set a=1" fail as a missing FILE instead of taking "--set" as the name.
    if (args.isEmpty() || args[0].startsWith ("--"))
        throw UsageError { "preset save needs a FILE" };

    const auto file = presetFileNamed (args[0], presets);

    for (int i = 1; i < args.size(); ++i)
    {
        // After FILE, only "--set VALUE" pairs are allowed; a trailing "--set" with nothing after
        // it is refused.
        if (args[i] != "--set" || i + 1 >= args.size())
            throw UsageError { "unknown argument '" + args[i] + "'" };

        // Applied to the live processor before saving, so the preset records them. The ++i skips
        // the value just used.
        applySetting (host, args[++i]);
    }

    // Also creates a category folder such as "Drums"; this succeeds when the folder already
    // exists.
    if (! file.getParentDirectory().createDirectory())
        throw UsageError { "cannot create the folder of '" + file.getFullPathName() + "'" };

    const auto saved = presets.savePreset (file);

    if (saved.failed())
        throw UsageError { "cannot save '" + file.getFullPathName() + "': " + saved.getErrorMessage() };

    std::cout << "saved preset '" << file.getFileNameWithoutExtension() << "' in category '"
              << presets.getCatFromLocation (file).toString() << "': " << file.getFullPathName() << "\n";
    return 0;
}

int commandRender (HostStandIn& host, const juce::StringArray& args, bool demo)
{
    juce::File inFile, outFile, stateIn, stateOut, presetFile;
    int blockSize = 512;
    juce::StringArray settings;

    // In demo mode, --in, --set and the state and preset options fall through to "unknown
    // argument"; only --out and --block are taken.
    if (demo)
        outFile = juce::File::getCurrentWorkingDirectory().getChildFile ("demo-out.wav");

    for (int i = 0; i < args.size(); ++i)
    {
        // Consumes the following argument and advances i, so the loop does not read the value
        // again as an option.
        auto next = [&]
        {
            if (i + 1 >= args.size())
                throw UsageError { args[i] + " needs a value" };
            return args[++i];
        };

        if (args[i] == "--in" && ! demo)          inFile = juce::File::getCurrentWorkingDirectory().getChildFile (next());
        else if (args[i] == "--out")              outFile = juce::File::getCurrentWorkingDirectory().getChildFile (next());
        else if (args[i] == "--set" && ! demo)    settings.add (next());
        else if (args[i] == "--state-in" && ! demo)  stateIn = resolve (next(), juce::File::getCurrentWorkingDirectory());
        else if (args[i] == "--state-out" && ! demo) stateOut = resolve (next(), juce::File::getCurrentWorkingDirectory());
        else if (args[i] == "--preset" && ! demo)    presetFile = resolve (next(), juce::File::getCurrentWorkingDirectory());
        else if (args[i] == "--block")
        {
            const auto text = next();
            blockSize = text.getIntValue();

            // Digits-only rules out "-5", "1.5" and "0x10"; the range check then rules out 0 and
            // anything above 65536.
            if (! text.containsOnly ("0123456789") || blockSize < 1 || blockSize > 65536)
                throw UsageError { "--block expects a whole number from 1 to 65536, got '" + text + "'" };
        }
        else
            throw UsageError { "unknown argument '" + args[i] + "'" };
    }

    // Demo needs neither option: it makes its own input and has a default output.
    if (! demo && (inFile == juce::File() || outFile == juce::File()))
        throw UsageError { "render needs --in and --out" };

    // The demo signal is made at this rate; readWav replaces it with the file's own rate.
    double sampleRate = 48000.0;
    const auto input = demo ? makeDemoSignal (sampleRate) : readWav (inFile, sampleRate);

    // A host restores its project first; the preset and the settings then change it, as a
    // user would after loading the project.
    if (stateIn != juce::File())
    {
        const auto blob = readStateBlob (stateIn);
        // The blob was already validated by readStateBlob and goes straight to the processor.
        host.getProcessor().setStateInformation (blob.getData(), (int) blob.getSize());
    }

    if (presetFile != juce::File())
    {
        auto& presets = *getQuma (host).presetManager;
        // The category is derived from where the preset file lies.
        const auto loaded = presets.loadFromFile (PresetManager::Preset (presetFile, presets.getCatFromLocation (presetFile)));

        if (loaded.failed())
            throw UsageError { "cannot load preset '" + presetFile.getFullPathName() + "': " + loaded.getErrorMessage() };

        std::cout << "loaded preset:  " << presetFile.getFullPathName() << "\n";
    }

    for (auto& s : settings)
        applySetting (host, s);

    // render prepares the processor at the input's rate and the chosen block size after all
    // settings are in place.
    const auto result = host.render (input, sampleRate, blockSize);
    writeWav (outFile, result.output, sampleRate);

    if (demo)
        std::cout << "rendered the built-in demo signal (drum-like bursts over a 55 Hz bass tone) at default settings\n";

    if (stateOut != juce::File())
    {
        // Taken after the render, so it includes the loaded state, the preset and every --set.
        const auto blob = host.getState();

        if (! stateOut.replaceWithData (blob.getData(), blob.getSize()))
            throw UsageError { "cannot write '" + stateOut.getFullPathName() + "'" };

        std::cout << "state written: " << stateOut.getFullPathName() << "\n";
    }

    std::cout << "output file:   " << outFile.getFullPathName() << "\n";
    printReport (host, input, result.output, sampleRate, result.latency);
    return 0;
}
}

int main (int argc, char** argv)
{
    // Sets up JUCE's message system for the rest of main, before any processor is made.
    juce::ScopedJuceInitialiser_GUI juceInit;

    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    // No arguments prints usage and exits with 2, the same as an unknown command.
    if (args.isEmpty())
    {
        printUsage();
        return 2;
    }

    const auto command = args[0];
    args.remove (0);

    try
    {
        // Made before dispatch, so every command, even an unknown one, creates the processor. It
        // is destroyed on leaving the try block, including when a UsageError is thrown.
        HostStandIn host;

        if (command == "params")  return commandParams (host);
        if (command == "render")  return commandRender (host, args, false);
        if (command == "demo")    return commandRender (host, args, true);
        if (command == "preset")  return commandPreset (host, args);

        printUsage();
        return 2;
    }
    catch (const UsageError& e)
    {
        // Exit codes: 1 for these errors, 2 for a usage problem, 0 on success.
        std::cerr << "quma-host: " << e.message << "\n";
        return 1;
    }
}
