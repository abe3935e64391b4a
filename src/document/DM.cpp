// The data module's own state: the open document, its observers, the load
// warnings and the progress bar, and the two new-fabric resets.
#include "document/DM.h"

#include <algorithm>

#include "platform/UserInterface.h"

// Sets up the data module around one document, passes its notices to the attached windows and
// resets the document to a plain dobby or jacquard fabric. Both resets first write short repeats,
// then have the sequences refilled from them, then derive densities, yarn pictures and the
// colourway. DM() answers with the module that a TDMOwner has put in place, or with one made on
// first use.
TDM::TDM() : TDM(std::make_unique<TFabricDocument>()) {}

TDM::TDM(std::unique_ptr<TFabricDocument> doc) : doc_(std::move(doc)) {
  // Doc() dereferences the pointer unchecked, so a null argument is replaced by an empty document.
  if (!doc_) doc_ = std::make_unique<TFabricDocument>();
  BasePalette16 = BuildBasePalette16();
  // A drafting-library record holds the drafting file of the open fabric.
  DraftingFileImage = [this] { return WriteDraftingFile(); };
  TakeUndoSnapshot();
  // Taking the snapshot sets the modified mark, so it is cleared afterwards.
  modified_ = false;
}

TDM::~TDM() = default;

// A null argument changes nothing and returns null. After a swap, references taken earlier from
// Doc() belong to the returned document and live only as long as the caller keeps it.
std::unique_ptr<TFabricDocument> TDM::ReplaceDocument(std::unique_ptr<TFabricDocument> fresh) {
  if (!fresh) return nullptr;
  std::swap(doc_, fresh);
  return fresh;
}

void TDM::AttachObserver(IFabricObserver* observer) {
  // Null and repeated observers are ignored, so each hears a notice once. The list does not own
  // them.
  if (observer && std::find(observers_.begin(), observers_.end(), observer) == observers_.end())
    observers_.push_back(observer);
}

void TDM::DetachObserver(IFabricObserver* observer) {
  observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
}

void TDM::AddLoadWarning(const std::string& text) {
  loadWarnings_.push_back(text);
  loadWarningPending_ = true;
}

void TDM::ClearLoadWarnings() {
  loadWarnings_.clear();
  loadWarningPending_ = false;
}

void TDM::ShowLoadWarnings() {
  if (!loadWarningPending_) return;
  Notify([this](IFabricObserver& o) { o.ShowLoadWarnings(loadWarnings_); });
  AlertWindowShowMessage();
}

void TDM::SetProgress(int percent) {
  progress_ = std::clamp(percent, 0, 100);
  UI().StepProgress(progress_);
}

void TDM::ResetProgress() {
  progress_ = 0;
  UI().StepProgress(0);
}

namespace {

// Only entry 0 is written; the tail keeps its old values until the matching Repeat method runs.
void ResetToOneEntry(TByteSequence& s, std::int32_t& repeat) {
  s[0] = 0;
  repeat = 1;
}

void ResetStraightDenting(TFabricDocument& d) {
  d.DentingRepeat = 4;
  // Two ends in each of two dents.
  const std::uint8_t dents[4] = {0, 0, 1, 1};
  for (int i = 0; i < 4; ++i) d.Denting[i] = dents[i];
}

void ResetTowel(TFabricDocument& d) {
  d.TowelMode = false;
  ResetToOneEntry(d.PileHeightSequence, d.PileHeightRepeat);
  ResetToOneEntry(d.TowelPickFlags, d.TowelPickFlagsRepeat);
  ResetToOneEntry(d.TowelPickEnds, d.TowelPickEndsRepeat);
}

void ResetRegulatorAndDensity(TFabricDocument& d) {
  ResetToOneEntry(d.DensitySequence, d.DensityRepeat);
  ResetToOneEntry(d.RegulatorSequence, d.RegulatorRepeat);
  d.PickRegulatorValues[0] = 0;
}

void ResetColourways(TFabricDocument& d) {
  d.ColourwayCount = 1;
  d.CurrentColourway = d.WarpColourway = d.WeftColourway = 0;
}

}  // namespace

void TDM::NewDobbyFabric() {
  auto& d = Doc();
  d.WeaveMatrix.clear();
  d.JacquardMode = false;
  // Must be at least 1 before the modulo below divides by it.
  d.ShaftCount = std::clamp(d.ShaftCount, 1, MaxSequenceEntries);
  d.DraftingRepeat = d.PegPlanPicks = d.ShaftCount;
  ResizeMatrix(d.PegPlan, d.PegPlanPicks, d.ShaftCount);
  ResetColourways(d);
  ResetToOneEntry(d.WarpSequence, d.WarpRepeat);
  ResetToOneEntry(d.WeftSequence, d.WeftRepeat);
  d.WarpColourCount = d.WeftColourCount = 1;
  ResetStraightDenting(d);
  ResetTowel(d);
  ResetRegulatorAndDensity(d);
  // A straight draft: 4 shafts give 0, 1, 2, 3, which RepeatAllSequences then continues.
  for (int i = 0; i < d.DraftingRepeat; ++i) d.Drafting[i] = i % d.ShaftCount;
  RepeatAllSequences();
  UpdateWarpDensity();
  UpdateWeftDensities();
  d.YarnFolder = Settings.DefaultYarnFolder;
  d.YarnSubFolder = Settings.DefaultYarnSubFolder;
  d.FabricFileName = LangText("IDS_38");
  d.FabricFilePath.clear();
  BuildMissingYarnPictures(true);
  SelectColourway();
  TakeUndoSnapshot();
  // Must follow the snapshot, which would mark the new fabric as modified.
  SetModified(false);
}

void TDM::NewJacquardFabric() {
  auto& d = Doc();
  d.JacquardMode = true;
  d.ShaftCount = 0;
  d.WarpPriority = d.WeftPriority = 0;
  ResetToOneEntry(d.WarpSequence, d.WarpRepeat);
  ResetToOneEntry(d.WeftSequence, d.WeftRepeat);
  ResetStraightDenting(d);
  ResetRegulatorAndDensity(d);
  // Both repeats must match the 2 x 2 plain weave set next.
  d.PegPlanPicks = d.DraftingRepeat = 2;
  d.WeaveMatrix = {{0, 1}, {1, 0}};
  ResetTowel(d);
  RepeatAllSequences();
  // Counted only after the refill, from the finished sequences.
  d.WarpColourCount = CountWarpColoursUsed();
  d.WeftColourCount = CountWeftColoursUsed();
  ResetColourways(d);
  UpdateWarpDensity();
  UpdateWeftDensities();
  BuildMissingYarnPictures(true);
  SelectColourway();
  TakeUndoSnapshot();
  SetModified(false);
}

namespace {
TDM* ownedDataModule = nullptr;
}  // namespace

TDM& DM() {
  if (ownedDataModule) return *ownedDataModule;
  static TDM* const unowned = new TDM;  // deliberately never destroyed
  return *unowned;
}

// The new module is built before the pointer moves, so DM() still gives the previous one while its
// constructor runs.
TDMOwner::TDMOwner() : dm_(std::make_unique<TDM>()), current_(dm_.get()), previous_(ownedDataModule) {
  ownedDataModule = current_;
}

// dm_ stays empty, so the borrowed module is not destroyed here and must outlive this owner.
TDMOwner::TDMOwner(TDM& borrowed) : current_(&borrowed), previous_(ownedDataModule) { ownedDataModule = current_; }

TDMOwner::~TDMOwner() {
  // Restored before the module is destroyed, so DM() no longer returns it by then. Nested owners
  // must therefore end in reverse order.
  ownedDataModule = previous_;
  dm_.reset();
}
