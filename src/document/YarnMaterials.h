// The yarn materials offered by the yarn and new-fabric forms, in their order.
#pragma once

#include <array>
#include <string>
#include <string_view>

inline constexpr std::array<std::string_view, 67> YarnMaterialNames = {
    "Abaca", "Acétate", "Acrylique", "Alfa", "Alginate", "Alpaga", "Amiante", "Angora", "Bambou", "Cachemire",
    "Capoc", "Castor", "Chameau", "Chanvre", "Chanvre", "Chlorofibre", "Coco", "Coton", "Cupro", "Elasthane",
    "Elastodiède", "Fibranne", "Fluorofibre", "Genêt", "Guanaco", "Henequen", "Jute", "Kenaf", "Laine",
    "Laine Vierge", "Lama", "Lin", "Loutre", "Lurex", "Lycra", "Lyocel", "Maguey", "Métal", "Métalique",
    "Metalisé", "Métis", "Modacrylique", "Modal", "Mohair", "Papier", "Poil", "Polyamide", "Polycarbamide",
    "Polyester", "Polyéthylène", "Polynosique", "Polyuréthane", "Prolypropylène", "Protéinique", "Ramie",
    "Sisal", "Soie", "Sunn", "Tencel", "Triacétate", "Trivinyl", "Verre Textile", "Vigogne", "Vinylal",
    "Viscose", "XLA", "Yack"};

// A material of the list, named in any of the six languages (any case), in
// the given language (1, French, is the name files store); any other name
// as typed.
std::string YarnMaterialInLanguage(const std::string& name, int language);
