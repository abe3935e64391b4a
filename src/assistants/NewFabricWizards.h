// The work of the two new-fabric assistants without their windows: the
// contexture and yarns they ask for, where they remember them, and the reset
// of the open document to a blank jacquard or dobby fabric. The main
// window's new-fabric command completes the fabric afterwards (sequences,
// repeats, straight drafting, undo snapshot, title).
#pragma once

#include <cstdint>
#include <string>

#include "document/FabricTypes.h"

class TDM;

// The assistants' entries, in base units (ends and picks a centimetre).
struct TNewFabricContexture {
  long double WarpDensity = 28;
  long double WeftDensity = 20;
  long double WarpTitle = 24;  // yarn count in its unit
  long double WeftTitle = 24;
  std::int32_t WarpPlies = 1;
  std::int32_t WeftPlies = 1;
  std::int32_t WarpUnit = 0;  // 0 Nm, 1 Tex, 2 DTex, 3 Den, 4 Ne
  std::int32_t WeftUnit = 0;
  std::string WarpMaterial = "Coton";
  std::string WeftMaterial = "Coton";

  friend bool operator==(const TNewFabricContexture&, const TNewFabricContexture&) = default;
};

inline constexpr int CountUnitChoices = 5;
inline constexpr int MaxYarnPlies = 10;

// The count units as the lists show them, by index.
extern const char* const CountUnitNames[CountUnitChoices];

// The per-user files the assistants remember their entries in (the folder
// ends with a separator).
std::string JacquardContextureFile(const std::string& appDataProductFolder);
std::string DobbyContextureFile(const std::string& appDataProductFolder);
inline constexpr const char* JacquardContextureSection = "Jacquard Default contexture";
inline constexpr const char* DobbyContextureSection = "Default contexture";

// The jacquard assistant keeps no plies; the dobby one does. Missing or
// unreadable values give the defaults above; a unit outside the list gives Nm.
TNewFabricContexture ReadJacquardContexture(const std::string& appDataProductFolder);
TNewFabricContexture ReadDobbyContexture(const std::string& appDataProductFolder);
// False when the file could not be written (it is then left as it was).
bool WriteJacquardContexture(const std::string& appDataProductFolder, const TNewFabricContexture& c);
bool WriteDobbyContexture(const std::string& appDataProductFolder, const TNewFabricContexture& c);

// The yarn names the new slots get (the form's translated texts).
struct TNewFabricYarnNames {
  std::string White = "White";
  std::string Cyan = "Cyan";
  std::string Magenta = "Magenta";
  std::string Yellow = "Yellow";
  std::string Black = "Noir";
};

// The kind of a new jacquard design.
enum class TNewJacquardKind { ReducedColours = 0, TrueColours = 1 };

// Resets the document to a blank jacquard fabric of that contexture: the
// card maps and every colourway's care codes, bar codes, yarns and blanket
// names go, colourway 1 gets new virtual yarns. kind outside the two leaves
// the yarns and layers alone. The picture of the design is asked apart.
void BuildBlankJacquardFabric(TDM& dm, const TNewFabricContexture& c, int kind, const TNewFabricYarnNames& names);

// The base weaves of the dobby assistant: 0 plain, 1 2/2 twill, 2 double
// twill; 0 = raised, row 0 first. Any other index gives an empty matrix.
TMatrix DobbyPresetWeave(int index);
// The preview's 8 x 8 cells: white where the weave, repeated, is lowered.
bool DobbyPreviewCellWhite(const TMatrix& weave, int row, int column);

// Resets the document to a blank dobby fabric with weave as its peg plan
// (rows picks, columns shafts) and colourway 1's 16 slots of new yarns.
void BuildBlankDobbyFabric(TDM& dm, const TNewFabricContexture& c, const TMatrix& weave, const std::string& yarnName);
