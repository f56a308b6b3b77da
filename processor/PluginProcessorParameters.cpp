// The 17 host parameters: identity, range, default, texts and change handlers.
#include "PluginProcessor.h"

#include <cmath>

namespace
{
using Range = juce::NormalisableRange<float>;

// Anything below 0.5 reads OFF, which splits the 0-to-1 switch ranges in the middle: 0.4 gives
// "OFF" and 1 gives "ON".
juce::String onOffText (float v, int)       { return v < 0.5f ? "OFF" : "ON"; }
// Rounds to a whole number before the sign is added, so 49.96 shows as "50%".
juce::String percentText (float v, int)     { return juce::String (juce::roundToInt (v)) + "%"; }
juce::String millisecondText (float v, int) { return juce::String (juce::roundToInt (v)) + "ms"; }

/** Ratio runs from the strongest (20:1 at the bottom) to the weakest (2:1 at the top) and takes
    any real value in between. */
Range makeRatioRange()
{
    // The first lambda turns the control position upside down: x = 0 gives 20, x = 1 gives 2 and x
    // = 0.5 gives 11. The second undoes it, so 11 gives 1 - 9/18 = 0.5. The third only clamps to
    // 2..20 and applies no step.
    return Range (2.0f, 20.0f,
                  [] (float start, float end, float x) { return (1.0f - x) * (end - start) + start; },
                  [] (float start, float end, float v) { return 1.0f - (v - start) / (end - start); },
                  [] (float start, float end, float v) { return v < start ? start : juce::jmin (end, v); });
}

/** Equal steps per octave between start and end. */
Range makeLogFrequencyRange (float start, float end)
{
    // The value grows by equal ratios along the control: value = s * 2^(octaves * x). For 20 to
    // 635 Hz, x = 0.5 gives sqrt(20 * 635), about 112.7 Hz.
    return Range (start, end,
                  [] (float s, float e, float x)
                  {
                      const float octaves = std::log2 (e / s);
                      const float exponent = octaves * x;
                      return (float) ((double) s * std::pow (2.0, (double) exponent));
                  },
                  [] (float s, float e, float v)
                  {
                      // The clamp keeps c at or above s, so the logarithm never sees a ratio below
                      // 1. A value outside the range maps to 0 or 1.
                      const float c = juce::jlimit (s, e, v);
                      return std::log2 (c / s) / std::log2 (e / s);
                  });
}

// setSkewForCentre puts the given value at the middle of the control's travel. For attack (1 to
// 150 ms, centre 50), halfway along the control gives 50 ms.
Range makeSkewedRange (float start, float end, float interval, float centre)
{
    Range range (start, end, interval);
    range.setSkewForCentre (centre);
    return range;
}

// With no label given, the parameter's label is left empty.
void setIdentity (ParameterManager::ParamData& p, const char* paramID, const char* name, const char* label = "")
{
    p.paramID = paramID;
    p.name = name;
    p.label = label;
}
}

// Only fills the records; the constructor passes them to addParam afterwards. The onChange
// handlers capture this and comp, and per ParameterManager they run later, once per block, from
// drainPendingChanges.
void TemplateEffectAudioProcessor::configureParameters()
{
    // The two preserve ranges meet at 635 Hz, so the lo control covers 20 to 635 Hz and the hi
    // control covers 635 to 20000 Hz without overlap.
    const auto hiPreserveRange = makeLogFrequencyRange (635.0f, 20000.0f);
    const auto loPreserveRange = makeLogFrequencyRange (20.0f, 635.0f);

    auto& comp = effect.compressor;

    setIdentity (bypassParam, "bypass", "bypass");
    bypassParam.range = Range (0.0f, 1.0f, 1.0f);
    bypassParam.defaultValue = 0.0f;
    bypassParam.valueToText = onOffText;
    bypassParam.textToValue = [] (const juce::String& t) { return t == "ON" ? 1.0f : 0.0f; };
    // The engine is active only when neither bypass is on. Each handler reads the other's stored
    // flag, so the result does not depend on which one runs first. For example, host bypass on
    // with plug-in bypass off gives active = false.
    bypassParam.onChange = [this] (float v)
    {
        bypassed = v > 0.5f;
        effect.active = ! hostBypassed && ! (v > 0.5f);
    };

    setIdentity (hostBypassParam, "host_bypass", "Host Bypass");
    hostBypassParam.range = Range (0.0f, 1.0f, 1.0f);
    hostBypassParam.defaultValue = 0.0f;
    hostBypassParam.valueToText = onOffText;
    hostBypassParam.textToValue = [] (const juce::String& t) { return t == "ON" ? 1.0f : 0.0f; };
    hostBypassParam.onChange = [this] (float v)
    {
        hostBypassed = v > 0.5f;
        effect.active = v > 0.5f ? false : ! bypassed;
    };

    setIdentity (minMaxParam, "minMaxId", "compression amount");
    minMaxParam.range = Range (0.0f, 100.0f, 0.1f);
    minMaxParam.defaultValue = 50.0f;
    minMaxParam.valueToText = percentText;
    // The percentage becomes a 0-to-1 amount shared by the effect and the compressor: 50 gives
    // 0.5.
    minMaxParam.onChange = [this, &comp] (float v)
    {
        const double a = (double) v / 100.0;
        effect.amount = a;
        comp.amount = a;
    };

    setIdentity (dryWetParam, "dryWetId", "wet-dry");
    dryWetParam.range = Range (0.0f, 100.0f, 0.1f);
    dryWetParam.defaultValue = 50.0f;
    dryWetParam.valueToText = percentText;
    dryWetParam.onChange = [this] (float v) { effect.dryWet = (double) v / 100.0; };

    setIdentity (oversampleParam, "oversampleId", "oversampling");
    oversampleParam.choices = { "1x", "2x", "4x" };
    // The parameter stores the oversampling exponent (0, 1, 2), not the factor. With a step of 1,
    // only these three values occur.
    oversampleParam.range = Range (0.0f, (float) maxOversamplingExponent, 1.0f);
    oversampleParam.defaultValue = 0.0f;
    oversampleParam.valueToText = [] (float v, int) -> juce::String
    {
        // The thresholds round to the nearest exponent, so 1.4 shows as "2x".
        if (v < 0.5f) return "1x";
        if (v < 1.5f) return "2x";
        if (v < 2.5f) return "4x";
        return {};
    };
    oversampleParam.textToValue = [] (const juce::String& t)
    {
        // Unknown text falls back to 0, which is 1x.
        if (t == "2x") return 1.0f;
        if (t == "4x") return 2.0f;
        return 0.0f;
    };
    oversampleParam.onChange = [this] (float v)
    {
        // Rebuilds the oversampler and prepares again within the same drain, before the block's
        // audio runs. The latency and engine rates therefore follow at once: v = 2 gives four
        // times oversampling, so the engine runs at 4 * lastSampleRate.
        replaceOversampler ((int) v);
        prepareToPlay (lastSampleRate, lastBlockSize);
    };

    // The envelope stays instantaneous until the first block's attack and release handlers run.
    comp.updateStyleAttackRelease();

    setIdentity (ratioParam, "ratioId", "ratio");
    ratioParam.range = makeRatioRange();
    ratioParam.defaultValue = 12.0f;
    ratioParam.valueToText = [] (float v, int) { return juce::String (juce::roundToInt (v)) + ":1"; };
    ratioParam.onChange = [&comp] (float v) { comp.ratio = (double) v; };

    setIdentity (harmonicParam, "harmonicId", "harmonics");
    harmonicParam.range = Range (0.0f, 100.0f, 1.0f);
    harmonicParam.defaultValue = 0.0f;
    harmonicParam.valueToText = percentText;
    harmonicParam.onChange = [&comp] (float v) { comp.harmonics = (double) v / 100.0; };

    comp.harmonicsCompensation = 0.28;

    setIdentity (attackParam, "attackId", "attack");
    attackParam.range = makeSkewedRange (1.0f, 150.0f, 1.0f, 50.0f);
    attackParam.defaultValue = 23.0f;
    attackParam.valueToText = millisecondText;
    // Recomputes the envelope after each change so the new time takes effect.
    attackParam.onChange = [&comp] (float v)
    {
        comp.attackMs = (double) v;
        comp.updateStyleAttackRelease();
    };

    setIdentity (releaseParam, "releaseId", "release");
    releaseParam.range = makeSkewedRange (5.0f, 1000.0f, 1.0f, 250.0f);
    releaseParam.defaultValue = 80.0f;
    releaseParam.valueToText = millisecondText;
    releaseParam.onChange = [&comp] (float v)
    {
        comp.releaseMs = (double) v;
        comp.updateStyleAttackRelease();
    };

    setIdentity (curveParam, "curveId", "shape");
    curveParam.range = Range (0.0f, 100.0f, 1.0f);
    curveParam.defaultValue = 33.0f;
    curveParam.valueToText = percentText;
    curveParam.onChange = [this] (float v)
    {
        // Maps 0 to 100% onto 0 to 9 dB for both shape shelves together; the default of 33% gives
        // 2.97 dB.
        const double g = (double) v / 100.0 * 9.0;
        effect.shapeLowShelf.gainDb = g;
        effect.shapeLowShelf.updateCoefficients();
        effect.shapeHighShelf.gainDb = g;
        effect.shapeHighShelf.updateCoefficients();
    };

    setIdentity (tiltParam, "tiltId", "tilt");
    tiltParam.range = Range (-100.0f, 100.0f, 1.0f);
    tiltParam.defaultValue = 0.0f;
    tiltParam.valueToText = [] (float v, int)
    {
        const auto n = juce::String (juce::roundToInt (v)) + "%";
        return v > 0.0f ? "+" + n : n;
    };
    tiltParam.onChange = [&comp] (float v)
    {
        // The two tilt shelves move in opposite directions: +100% gives +9 dB low and -9 dB high,
        // and -50% gives -4.5 dB low and +4.5 dB high.
        comp.tiltLowShelf.gainDb = 9.0 * (double) v / 100.0;
        comp.tiltLowShelf.updateCoefficients();
        comp.tiltHighShelf.gainDb = (double) v * -9.0 / 100.0;
        comp.tiltHighShelf.updateCoefficients();
    };

    setIdentity (loPreserveParam, "loPreserveId", "lo preserve");
    loPreserveParam.range = loPreserveRange;
    loPreserveParam.defaultValue = 20.0f;
    loPreserveParam.valueToText = [] (float v, int) { return juce::String (juce::roundToInt (v)) + "Hz"; };
    loPreserveParam.onChange = [&comp] (float v)
    {
        comp.loPreserveFilter.frequency = (double) v;
        comp.loPreserveFilter.updateCoefficients();
    };

    setIdentity (hiPreserveParam, "hiPreserveId", "hi preserve");
    hiPreserveParam.range = hiPreserveRange;
    hiPreserveParam.defaultValue = 20000.0f;
    hiPreserveParam.valueToText = [] (float v, int)
    {
        // From 1 kHz up, the value shows in kHz with one decimal: 12345 gives "12.3kHz". Below
        // that it shows whole hertz: 850 gives "850Hz".
        if (v >= 1000.0f)
            return juce::String ((double) v / 1000.0, 1) + "kHz";

        return juce::String (juce::roundToInt (v)) + "Hz";
    };
    hiPreserveParam.onChange = [&comp] (float v)
    {
        comp.hiPreserveFilter.frequency = (double) v;
        comp.hiPreserveFilter.updateCoefficients();
    };

    setIdentity (outputParam, "outputId", "output");
    outputParam.range = Range (-32.0f, 16.0f, 0.1f);
    outputParam.defaultValue = 0.0f;
    outputParam.valueToText = [] (float v, int) { return juce::String ((double) v, 1) + "dB"; };
    outputParam.onChange = [this] (float v)
    {
        // The bottom of the range (-32 dB) mutes the output. Otherwise gain = 10^(dB/20), so -6 dB
        // gives about 0.501 and +16 dB about 6.31.
        effect.outputMuted = v <= -32.0f;
        effect.outputGain = std::pow (10.0, (double) v / 20.0);
    };

    setIdentity (soloParam, "soloID", "solo");
    soloParam.range = Range (0.0f, 1.0f, 1.0f);
    soloParam.defaultValue = 0.0f;
    soloParam.valueToText = [] (float v, int) -> juce::String
    {
        if (v < 0.5f) return "OFF";
        if (v < 1.5f) return "ON";
        return {};
    };
    soloParam.textToValue = [] (const juce::String& t) { return t == "ON" ? 1.0f : 0.0f; };
    soloParam.onChange = [this] (float v) { effect.solo = v > 0.5f; };

    setIdentity (autogainParam, "autogainId", "autogain", "%");
    autogainParam.range = Range (0.0f, 100.0f, 1.0f);
    autogainParam.defaultValue = 60.0f;
    autogainParam.valueToText = percentText;
    // Maps 0 to 100% onto 0.2 to 0.9; the default of 60% gives 0.62.
    autogainParam.onChange = [&comp] (float v) { comp.autogain = (double) v / 100.0 * 0.7 + 0.2; };

    setIdentity (transientBoostParam, "transientBoostId", "punch", "%");
    transientBoostParam.range = Range (0.0f, 100.0f, 1.0f);
    transientBoostParam.defaultValue = 0.0f;
    transientBoostParam.valueToText = percentText;
    transientBoostParam.onChange = [this] (float v)
    {
        // Depth runs from 0 to 0.6. The compensation is a cut of up to 5 dB that grows with depth:
        // 100% gives 10^(-0.25), about 0.562, and 0% gives 1.
        effect.punchDepth = 0.6 * (double) v / 100.0;
        effect.punchCompensation = std::pow (10.0, (double) v / 100.0 * -5.0 / 20.0);
    };
}
