// The colourway wizard without its window: the proposals (rearrangements of
// one colourway's yarns among the slots that are not blocked), the sample
// each proposal is drawn as, their captions, the selection rules of the
// ticked samples, and the colourway a ticked proposal adds.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "document/FabricTypes.h"
#include "imaging/DibImage.h"

class TDM;
struct TFabricDocument;

// The wizard's palettes hold 16 colours a side.
inline constexpr int MaxWizardSlots = 16;
// More samples than this are not drawn: 8!, a screenful of thumbnails many times over.
inline constexpr std::uint64_t MaxWizardProposals = 40320;

enum class TWizardMode { Warp = 0, Weft = 1, Both = 2 };

// A proposal: slot k takes the yarn of source slot p[k].
using TProposal = std::vector<std::uint8_t>;

// (n - b)! for b of the n slots blocked, in 64 bits (saturated past 20!).
std::uint64_t CountProposals(int n, const std::vector<bool>& blocked);
// The permutations of the free slots among themselves, the blocked ones in
// place, in lexicographic order; the identity is the first.
std::vector<TProposal> BuildProposals(int n, const std::vector<bool>& blocked);

// The counts of a run: warp proposals (1 in mode Weft), weft proposals (1 in mode Warp).
struct TWizardCounts {
  std::uint64_t Warp = 1, Weft = 1;
  std::uint64_t Samples() const { return Warp * Weft; }
};
TWizardCounts ProposalCounts(TWizardMode mode, std::uint64_t warpProposals, std::uint64_t weftProposals);
// Sample k is warp proposal k mod A and weft proposal k div A, A the warp count of the run.
struct TSampleProposals {
  std::uint64_t Warp = 0, Weft = 0;
};
TSampleProposals SampleProposals(std::uint64_t k, const TWizardCounts& counts);
// "6 possibiltés possible".
std::string ProposalCountText(std::uint64_t count);

// Why a run can't be made: more than 16 slots a side, more samples than
// MaxWizardProposals. The message to show, nothing when it can run.
std::optional<std::string> RefuseWizardRun(int warpSlots, int weftSlots, const TWizardCounts& counts);

// The caption of a sample: the letters of the warp proposal, " |  ", those of the weft proposal.
std::string ProposalCaption(const std::vector<std::string>& letters, const TProposal& warp, const TProposal& weft);

// The square thumbnail's side: Round(sample mm x 150 / display width).
// Nothing for a display width that is not above 0.
std::optional<int> ThumbnailSize(double sampleMm, double displayWidthValue);

// What a sample is drawn from: the fabric and the active colours, as RGB.
struct TSampleSource {
  const TFabricDocument* Doc = nullptr;
  std::array<TColor, MaxColourSlots> WarpColours{}, WeftColours{};
  bool FirstEndAtRight = false;
  bool IndependentSelvedges = true;
  int DesignZoomPercent = 100;
};
// The largest sample drawn, in ends times picks.
inline constexpr std::uint64_t MaxSamplePixels = std::uint64_t(16) << 20;
// The sample size in ends and picks; nothing for a zoom that is not above 0
// or a size past MaxSamplePixels.
struct TSampleSize {
  int Ends = 0, Picks = 0;
};
std::optional<TSampleSize> SampleSize(const TSampleSource& source, double sampleMm);
// Draws proposal (warp, weft) at one pixel an end and a pick into a 32-bit
// picture: the picks from the bottom row up, the ends from the right with
// FirstEndAtRight, the weft's colour where a pick lies over the end, the
// warp's elsewhere. Every sequence is read through its repeat. False (the
// picture unchanged) when the size is refused.
bool RenderProposal(const TSampleSource& source, const TProposal& warp, const TProposal& weft, double sampleMm,
                    TDibImage& picture);
// The sample resampled into the thumbnail, on threadCount workers; high
// quality up to a zoom of 100 %.
bool RenderProposalThumbnail(const TSampleSource& source, const TProposal& warp, const TProposal& weft, double sampleMm,
                             int thumbnailSize, int threadCount, TDibImage& thumbnail);

// The tick marks of the samples; the first sample is the source colourway
// itself and never changes.
void SelectAllProposals(std::vector<bool>& ticks);
void SelectNoProposal(std::vector<bool>& ticks);
void InvertProposalSelection(std::vector<bool>& ticks);

// A new last colourway whose slot k holds the yarn of slot p[k] of source,
// on each side; slots whose source holds no yarn stay empty, and the names
// are not set. False (nothing added) at 100 colourways.
bool AddProposalColourway(TDM& dm, int source, const TProposal& warp, const TProposal& weft);
