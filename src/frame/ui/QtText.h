// Our texts are UTF-8 std::strings; Qt wants QString.
#pragma once

#include <QString>
#include <string_view>

inline QString Q(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }
