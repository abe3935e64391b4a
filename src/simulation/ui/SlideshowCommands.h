// The "Demo Tournante" commands: the simulation picture or a picture file
// added to the slideshow under construction, the show saved as a program
// file, or dropped.
#pragma once

#include <QByteArray>
#include <QImage>

class TDM;
class TMainWindow;
class TSlideshow;

void AttachSlideshowCommands(TMainWindow& form, TDM& dm);
// The show attached to form, or null.
TSlideshow* SlideshowOf(TMainWindow& form);

// A picture as the show stores it: the longer side cut to 1024 pixels with
// the Lanczos filter, then a progressive JPEG of the given quality.
QByteArray SlideshowJpeg(const QImage& picture, int quality);
