// The program's icons: SVG glyphs under resources/icons, drawn at any size.
#pragma once

#include <QIcon>
#include <string_view>

// The icon of a glyph name ("open"); an empty icon when the file is missing.
QIcon GlyphIcon(std::string_view glyph);
QString IconFolder();
