// The loom functions a jacquard card drives beside the design: for each loom
// configuration, which of the 64 function hooks are lifted on a pick (weft
// selector, regulator, weft density, towel pile heights), and the ".fct" file
// of the user-defined layout "Fonctions spéciales".
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "platform/BinaryStream.h"
#include "production/JacquardMachine.h"

struct TFabricDocument;

using TMachineFunctionHooks = std::array<std::uint8_t, MachineFunctionHookCount>;

// The function hooks of pick (0 or 255 each) for the machine's loom
// configuration; selector 255 is a pick without weft.
TMachineFunctionHooks ComputeMachineFunctionHooks(const TJacquardMachine& m, const TFabricDocument& d, int selector,
                                                  std::int64_t pick);

// The ".fct" file: int32 version 1, then the 52 x 32 cells row by row.
inline constexpr std::size_t FunctionTableFileSize = 4 + FunctionTableSize;
TBytes WriteFunctionTableFile(const TMachineFunctionTable& table);
// The whole file is read before anything is returned; a version above 1
// gives nothing (the table stays as it was). Throws EStreamError when the
// file ends early.
std::optional<TMachineFunctionTable> ParseFunctionTableFile(std::span<const std::uint8_t> bytes);
// A table row's label: its text key, the French and English words, and the
// number that follows them (0 for none).
struct TFunctionRowText {
  const char* Key;
  const char* French;
  const char* English;
  int Number;
};
TFunctionRowText FunctionRowText(int row);
// The label of a table row ("Couleur 3", "Régulateur", ...), French or English.
std::string FunctionRowLabel(int row, bool english);
