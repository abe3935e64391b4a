// The presentation pictures a JC6 card carries: the fabric's simulation in
// an 800 x 600 frame with its weft legend, per colourway, and a thumbnail.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QImage;
class TDibImage;
class TDM;

// Renders the simulation of the current colourway as a picture of the given
// millimetres; null when the run did not deliver.
using TJC6Simulate = std::function<std::shared_ptr<TDibImage>(TDM& dm, double widthMm, double heightMm)>;

// The 800 x 600 picture of the current colourway around a simulation picture.
QImage BuildJC6Picture(TDM& dm, const TDibImage& simulation);

// The thumbnail (160 x 120, quality 100) then one picture (quality 85) per
// colourway written: the current one, or every colourway when all is set.
// The simulation background and the colourway are back as they were
// afterwards; empty when a simulation did not deliver.
std::vector<std::vector<std::uint8_t>> MakeJC6Pictures(TDM& dm, bool allColourways, const TJC6Simulate& simulate);

// Card exports of this program take their JC6 pictures from simulate.
void InstallJC6Pictures(TJC6Simulate simulate);
