// Hook-type letters, capture and injection.
#include "assistants/ClavierJac.h"

#include <algorithm>

#include "assistants/SequenceParsers.h"
#include "production/JacquardMachine.h"

namespace {

const TColourLetters& HookLetters() {
  static const TColourLetters letters = [] {
    TColourLetters l;
    for (int i = 0; i < 26; ++i) l[std::size_t(i)].assign(1, char('A' + i));
    return l;
  }();
  return letters;
}

// Codes written for the letters B and D..I; C counts its selectors.
constexpr std::uint8_t LetterCodes[9] = {HookUnused,     11,           HookFirstDistributor,
                                         HookDesign,     HookRegulator, HookFunction,
                                         HookLeftBorder, HookRightBorder, HookFringe};

}  // namespace

int HookLetterOf(std::uint8_t code) {
  // Codes outside the letter table show as the kind the hook grid paints them
  // in (the last digit below the selectors), so that no hook looks unused
  // that the grid shows as used; a kind without a letter shows as unused.
  const int kind = HookColourIndex(code);
  return kind >= 0 && kind <= 8 ? kind : 0;
}

std::string CaptureHookText(const std::vector<std::uint8_t>& hookTypes) {
  if (hookTypes.size() < 2) return "1A";
  std::vector<std::uint8_t> letters(hookTypes.size());
  std::transform(hookTypes.begin(), hookTypes.end(), letters.begin(),
                 [](std::uint8_t code) { return std::uint8_t(HookLetterOf(code)); });
  return FoldSequenceRuns(letters, HookLetters(), "1A");
}

void InjectHookText(std::vector<std::uint8_t>& hookTypes, std::string_view text) {
  TSequenceVariant variant = SequenceVariants::HookSequence;
  variant.Capacity = hookTypes.size();
  const TSequenceRuns runs = ReadSequenceVariant(text, variant);
  int selector = 0;
  std::size_t h = 0;
  for (; h < runs.Values.size() && h < hookTypes.size(); ++h) {
    const int letter = runs.Values[h];
    if (letter == 2) {
      hookTypes[h] = std::uint8_t(HookFirstDistributor + selector);
      selector = (selector + 1) % (HookLastDistributor - HookFirstDistributor + 1);
    } else {
      // "J" to "P" name no hook type: unused.
      hookTypes[h] = letter < 9 ? LetterCodes[letter] : HookUnused;
    }
  }
  std::fill(hookTypes.begin() + std::ptrdiff_t(h), hookTypes.end(), HookUnused);
}
