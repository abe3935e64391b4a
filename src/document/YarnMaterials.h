// The yarn materials offered by the yarn and new-fabric forms, in their order.
#pragma once

#include <array>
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
