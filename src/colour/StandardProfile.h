// The profile the program falls back on when no other is configured: an
// sRGB display (IEC 61966-2-1, D65) seen from CIELAB relative to the same
// white, built from the CIE and sRGB formulas. Lab to RGB is a full table
// (a trilinear grid over Lab is several steps off for dark saturated
// colours), RGB to Lab a grid of Single nodes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "colour/ColourTypes.h"

inline constexpr const char* StandardProfileFileName = "CMProfileStandard.cmp";
inline constexpr int StandardProfileGridSize = 33;

// sRGB byte values (unrounded, unclamped: colours outside the gamut go past
// 0..255) of byte-encoded Lab inputs that may lie between whole bytes.
TSingleTriplet StandardLabToRGB(double Lbyte, double aByte, double bByte);
// Byte-encoded Lab (unrounded) of sRGB byte values.
TSingleTriplet StandardRGBToLab(double R, double G, double B);

// The whole profile file, version 7, mode 0, D65 and 2°. With labToRGBGrid
// the Lab-to-RGB direction is a grid of gridSize nodes too (small and
// quick to make, for tests and benchmarks).
std::vector<std::uint8_t> MakeStandardProfileBytes(bool labToRGBGrid = false, int gridSize = StandardProfileGridSize);

// Where the build or the installation put it: the resources folder first.
std::optional<std::string> FindStandardProfile();
// The build tree's resources (files made at build time), with trailing
// slash; empty outside a build.
std::string BuildResourcesFolder();
