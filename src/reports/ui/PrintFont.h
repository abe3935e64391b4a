// The fonts of printed pages. While the sheets speak Chinese, their Chinese
// characters print in the Simplified Chinese face that the screen uses, not
// in whichever CJK face the system falls back on (the Japanese one, whose
// shapes differ), rebuilt once so that a PDF's text layer reads ideographs.
#pragma once

#include <QFont>
#include <QString>

// The family of printed Chinese text: the rebuilt face, or the installed
// one when it can't be rebuilt; empty when that face isn't installed.
QString ChinesePrintFamily();
// A font of the family for a printed page, with ChinesePrintFamily() behind
// it for the characters the family lacks while the sheets speak Chinese.
QFont PrintFont(const QString& family);
// The same for a font that is set up already.
QFont PrintFont(QFont font);
