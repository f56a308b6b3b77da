#pragma once

#include <cmath>

namespace AudioDev::Utility
{
// Linear amplitudes of -k dB, 10^(-k / 20), for k = 6, 12, ..., 96.
inline constexpr double AMP_6_DB = 0.50118723362727224;
inline constexpr double AMP_12_DB = 0.25118864315095801;
inline constexpr double AMP_18_DB = 0.12589254117941673;
inline constexpr double AMP_24_DB = 0.063095734448019331;
inline constexpr double AMP_30_DB = 0.031622776601683791;
inline constexpr double AMP_36_DB = 0.015848931924611134;
inline constexpr double AMP_42_DB = 0.0079432823472428138;
inline constexpr double AMP_48_DB = 0.0039810717055349734;
inline constexpr double AMP_54_DB = 0.0019952623149688789;
inline constexpr double AMP_60_DB = 0.001;
inline constexpr double AMP_66_DB = 0.00050118723362727253;
inline constexpr double AMP_72_DB = 0.00025118864315095795;
inline constexpr double AMP_78_DB = 0.00012589254117941674;
inline constexpr double AMP_84_DB = 6.3095734448019293e-05;
inline constexpr double AMP_90_DB = 3.1622776601683795e-05;
inline constexpr double AMP_96_DB = 1.5848931924611141e-05;

// Level in dB of a linear magnitude, with a floor: floorDb whenever the magnitude
// is below floorLinear (= 10^(floorDb / 20)), so silence never reaches log10(0).
inline double levelDb(double magnitude, double floorDb, double floorLinear) noexcept
{
    return floorLinear > magnitude ? floorDb : 20.0 * std::log10(magnitude);
}

// 10^x. An exponent of exactly zero gives exactly 1, so the power is skipped for it;
// every other exponent goes through std::pow.
inline double powerOfTen(double x) noexcept
{
    return x == 0.0 ? 1.0 : std::pow(10.0, x);
}
} // namespace AudioDev::Utility
