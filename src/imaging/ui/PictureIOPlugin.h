// The registered picture formats of the raster kit offered to Qt's image
// reader and writer: a static image-I/O plug-in, so that QImageReader and
// QImage read the program's own files (and write the paint and separated
// designs). Images read through it carry the texts "Size" (the picture's
// own size, which a preview may not have), "Info1" and "Info2".
#pragma once

#include <QString>

// The format key Qt knows a file's registered format by ("zqf", "dff" ...),
// empty when none of them takes the file.
QString RegisteredPictureFormatKey(const QString& fileName);
