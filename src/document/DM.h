// The data module: owner of the one open fabric document and of the
// operations that keep it consistent after an edit (repetition, colour
// counts, exchanges, shaft reduction, dobby/jacquard conversion, undo),
// derive texts and measures from it, draw it, and write its harness code.
// The methods are spread over DM*.cpp by topic; start-up, files and the
// database add theirs beside them.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "colour/ColorLib.h"
#include "document/DMSettings.h"
#include "document/DesignRepeat.h"
#include "document/DatabaseTables.h"
#include "document/FabricDocument.h"
#include "document/StartupSettings.h"
#include "document/FabricObserver.h"
#include "document/UndoSet.h"
#include "document/YarnSearch.h"
#include "document/formats/DobbyFile.h"
#include "document/formats/FabricOptions.h"
#include "document/formats/YarnFile.h"
#include "platform/UserInterface.h"

class TBinaryReader;
class TBinaryWriter;
class TCMProfile;
class TDibImage;
struct TDesignFileContent;
struct TFabricFileContent;
struct TFabricFileEnvironment;
class TZBitmap;
struct TSharedPictures;

// The drawing surface of the technical diagram: filled rectangles and
// ellipses in the brush colour, corners inclusive-exclusive as on a canvas.
class IDiagramCanvas {
public:
  virtual ~IDiagramCanvas() = default;
  virtual void SetBrushColor(TColor colour) = 0;
  virtual void Rectangle(int x1, int y1, int x2, int y2) = 0;
  virtual void Ellipse(int x1, int y1, int x2, int y2) = 0;
};

// Smallest common repeat of two repeats (their least common multiple),
// at most 49999; arguments below 1 count as 1.
std::int32_t CommonRepeat(std::int32_t a, std::int32_t b);
// The 16 base colours from the system's default 20-entry palette.
std::vector<TRGBQuad> BuildBasePalette16();
// What the colourway tool bar's caption starts with: "Variante " in the
// active language, always ending in a space before the colourway.
std::string ColourwayCaptionPrefix();
// Fills a weave library made on this run (a new install); set once by the
// program, above the document, which knows the weaves it ships.
std::function<void(TDataSet& weaves)>& NewWeaveLibraryHook();

class TDM {
public:
  TDM();
  explicit TDM(std::unique_ptr<TFabricDocument> doc);
  ~TDM();
  TDM(const TDM&) = delete;
  TDM& operator=(const TDM&) = delete;

  TFabricDocument& Doc() { return *doc_; }
  const TFabricDocument& Doc() const { return *doc_; }
  // Puts a fully read document in place of the open one and returns the old one.
  std::unique_ptr<TFabricDocument> ReplaceDocument(std::unique_ptr<TFabricDocument> fresh);

  void AttachObserver(IFabricObserver* observer);
  void DetachObserver(IFabricObserver* observer);
  // Tells every attached window, for the commands that edit the document
  // outside the data module's own operations.
  template <class F>
  void NotifyObservers(F f) { Notify(f); }

  // Unsaved edits. The undo snapshot that precedes every edit and the data
  // module's own edits set it; a new fabric and a fabric file read or saved
  // clear it. The windows hear each change (ModifiedChanged).
  bool Modified() const { return modified_; }
  void SetModified(bool modified);

  TDMSettings Settings;
  // What the editors paint with: the colour box's current warp and weft
  // slots, its locks (colours 0..15 only) and the no-weft switch.
  std::int32_t CurrentWarpColour = 0;
  std::int32_t CurrentWeftColour = 0;
  std::array<bool, 16> WarpColourLocks{};
  std::array<bool, 16> WeftColourLocks{};
  // The same locks by the colour box's names.
  std::array<bool, 16>& LockedWarpColours = WarpColourLocks;
  std::array<bool, 16>& LockedWeftColours = WeftColourLocks;
  // Drag state of the colour box and the colour atlas, outside the file:
  // the slot under the last left press (0..15 warp, 16..31 weft slot - 16),
  // the atlas colour being dragged (below 0: none) and its name.
  std::int32_t DraggedColourSlot = 0;
  std::int32_t DraggedLibraryIndex = -1;
  std::string DraggedColourName;
  // The yarn panel's drag: the yarn file's full path, read and cleared by the drop.
  std::string DraggedYarnFile;
  // Every yarn of the yarn folder tree that passes the yarn filter, in scan order.
  TYarnFiles YarnFileList;
  // Refills the colourway editor's yarn list after a scan; empty while no editor exists.
  std::function<void()> FillYarnFileCombo;
  // The simulation background's "Transparent" mark, outside the file.
  bool SemiTransparentBackground = false;
  bool NoWeftMode = false;
  // Converts colours for new virtual yarns; the display profile replaces it.
  TColourToLab ColourToLab = SrgbToLabBytes;
  std::vector<TRGBQuad> BasePalette16;
  std::array<std::int32_t, BeamCount> EndsPerBeam{};
  // One counter per shaft, sized by CountHeddlesPerShaft.
  std::vector<std::int32_t> HeddlesPerShaft;
  TUndoSet UndoSet;
  // Cell size of the last technical diagram, kept for the report.
  std::int32_t DiagramCellSize = 0;

  // New fabrics (after the assistants have set shafts and peg plan).
  void NewDobbyFabric();
  void NewJacquardFabric();

  // Repetition: each refills entries R..49999 from the repeat R.
  void RepeatWarpSequence();
  void RepeatWeftSequence();
  void RepeatDrafting();
  void RepeatDenting();
  void RepeatMissDents();
  void RepeatRegulator();
  void RepeatDensityPattern();
  void RepeatPileHeights();
  void RepeatTowelSequences();
  void RepeatSelvedgeWeaves();
  void RepeatAllSequences();
  // The sequences a weave file from another program sets, the drafting last
  // so that its tail continues the new repeat too.
  void RepeatImportedSequences();
  void DeriveRegulatorFlags();

  // Colour counts.
  std::int32_t CountWarpColoursUsed() const;
  std::int32_t CountWeftColoursUsed() const;
  void SetWarpColourCount(std::int32_t count);
  void SetWeftColourCount(std::int32_t count);

  // Exchanges of 1-based shaft and colour numbers; false when refused.
  bool ExchangeShafts(std::int32_t a, std::int32_t b);
  bool ExchangeWarpColours(std::int32_t a, std::int32_t b);
  bool ExchangeWeftColours(std::int32_t a, std::int32_t b);
  void ClampDraftingToShafts();
  // Merges identical shafts: the first of each kind survives, order is kept.
  void ReduceShafts();

  // Weave and mode.
  void ComposeWeaveMatrix();
  void DobbyToJacquard();
  void JacquardToDobby(bool onlyFromJacquard);

  // Colourways.
  void SelectColourway();
  void ApplyColourwayToDesignPalettes();

  // Reversal for the report builders, called again to undo it.
  void ReverseWarpColours();
  void ReverseDraftingAndDenting();

  // Undo: one saved set.
  void TakeUndoSnapshot();
  // The snapshot before a conversion between dobby and jacquard: the mode,
  // the peg plan and the weave too.
  void TakeConversionUndoSnapshot();
  void RestoreUndoSnapshot();
  // The main window's Undo, then the windows redraw.
  void UndoEdit();

  // Texts of the technical sheet.
  std::string BuildDraftingText() const;
  std::string BuildDentingText() const;
  void BuildPegPlanText(std::vector<std::string>& lines, int lineMode, int lineCount) const;
  void CopyReversedSequenceToClipboard(const std::string& text) const;

  // Measures.
  std::int32_t CountPicksWithDensityIndex(int index) const;
  long double GetMeanWeftDensity() const;
  long double GetMeanWeftDensityFinished() const;
  std::int32_t CountEndsOnBeamZeroInRepeat() const;
  std::int32_t CountEndsOnOtherBeamsInRepeat() const;
  std::int32_t CountEndsOnBeamInRepeat(int beam) const;
  std::int32_t CountEndsOnBeamZero() const;
  std::int32_t CountEndsOnBeamOne() const;
  std::int32_t CountEndsOnBeam(int beam) const;
  std::int32_t CountReedDents(std::int32_t endCount) const;
  std::int32_t CountLeftSelvedgeDents(std::int32_t endCount) const;
  std::int32_t CountRightSelvedgeDents(std::int32_t endCount) const;
  std::int32_t CountTotalDents();
  // 999 when the dents don't all hold the same number of ends.
  std::int32_t GetRegularEndsPerDent(bool acceptMissDents) const;
  std::int32_t CountEndRaisedPicks(std::int32_t end) const;
  std::int32_t CountEndInterlacings(std::int32_t end) const;
  bool CheckFabricConformity();

  // Densities.
  void UpdateWarpDensity();
  void UpdateWeftDensities();
  long double GetFinishedWeftDensity(int index) const;
  long double GetLoomWeftDensity(int index) const;

  // Beams and heddles.
  void CountEndsPerBeam();
  std::int32_t CountUsedBeams() const;
  long double BeamWarpLength(int beam) const;
  void ComputeBeamWarpLengths();
  void CountHeddlesPerShaft();
  std::string ArticleText1StarsToX() const;

  // Harness code.
  void WriteHarnessBody(TBinaryWriter& w) const;
  // HarnessFolder + the code of ArticleTexts[1] + ".hns", always inside the folder.
  std::string HarnessFileName() const;
  // False when the name is empty (after the message); throws EFileError when
  // the file cannot be written.
  bool SaveHarnessFile(const std::string& fileName) const;
  // Throws EFileError when the file cannot be read; false for a short file.
  bool HarnessFileMatches(const std::string& fileName) const;

  // Yarn colours for print: the record's Lab colour through the printer
  // profile (the display profile when ReportUsesDisplayProfile is set), as
  // R + 256 G + 65536 B; white for a slot outside the tables.
  TColor GetWarpYarnColor(int colourway, int slot) const;
  TColor GetWeftYarnColor(int colourway, int slot) const;
  // "60% Coton / 40% Laine": each material's percentage, "% " and its name.
  // "60% Coton / 40% Laine"; the sheet names each material in its language
  // and spells the share as its fabric composition does.
  static std::string FormatYarnComposition(const TParamYarnImage& yarn,
                                           const std::function<std::string(const std::string&)>& materialName = {},
                                           std::string_view percent = "% ");

  // Drawings.
  void DrawTechnicalDiagram(IDiagramCanvas& canvas, int percent, bool compact, bool coloured);
  void DrawColourDrawdown(TDibImage& bitmap, int width, int darkening, int height);

  // Load warnings, shown once at the end of a read or check.
  void AddLoadWarning(const std::string& text);
  void ClearLoadWarnings();
  void ShowLoadWarnings();
  const std::vector<std::string>& LoadWarnings() const { return loadWarnings_; }

  // Progress bar of the status bar, in percent.
  void SetProgress(int percent);
  void ResetProgress();

  // Fabric files (DMFabricFile.cpp). A load parses into a fresh document and
  // takes it only once the whole file was read; a save builds the file in
  // memory and replaces the target in one rename. Both return false, with
  // the message shown, and change nothing when they fail.
  bool LoadFabricFile(const std::string& fileName);
  bool SaveFabricFile(const std::string& fileName);
  // FabricPreviewPicture := the 123 x 123 colour drawdown.
  void BuildDrawdownPreview();
  // The colourway count of a file (at most 100); false after the message.
  bool ReadFabricFileColourwayCount(std::int32_t& count, const std::string& fileName);
  // The weft entries of the repeat equal to colour become "no weft".
  void SetColourToNoWeft(std::int32_t colour);
  // Spreads the per-dent miss list of files before version 24 over the ends.
  void ConvertOldMissDents(const std::vector<std::uint8_t>& oldList);
  void BuildTowelPileMarks();
  // A regulator repeat without a normal pick is reset to one normal pick.
  void NormalizeRegulatorSequence();
  void ResetFabricOptions();
  void ShowFabricOptions();

  TFabricOptions FabricOptions;
  // Screen colours of Lab yarn colours, and Lab of the stored RGB of old
  // yarn files (the display and printer profiles replace them).
  TLabToColour LabToColour = LabBytesToSrgb;
  TColourToLab PrinterColourToLab = SrgbToLabBytes;
  std::shared_ptr<TDibImage> FabricPreviewPicture;
  std::shared_ptr<TDibImage> LoadedThumbnail;
  std::shared_ptr<TDibImage> LoadedPreviewPicture;
  bool SaveWithoutSimulationPreview = false;
  bool HighQualityResampling = true;
  // The start-up's marker flag itself ("kvp.plg" in the harness folder), by
  // the name the commands use.
  bool& HarnessCodeEnabled = Settings.HarnessCodeEnabled;
  bool WeftBreakDisabled = false;
  bool QuietYarnPictureErrors = false;
  // The simulation's preview of a save (mode 6, 200 dpi); it throws on
  // failure. Empty until the simulation is there: the drawdown is used.
  std::function<std::shared_ptr<TDibImage>()> SimulatePreview;
  // The jacquard design's question whether to clear the final-weave maps of
  // a jacquard fabric before it is saved; empty until the design connects it.
  std::function<void()> AskClearFinalWeave;

  // Point paper, lisage and card parts and files (DMJacquardParts.cpp).
  void WriteMecPart(TBinaryWriter& w) const;
  // False when the head is not a point paper's or the version is newer (after IDS_1284).
  bool ReadMecPart(TBinaryReader& r);
  bool SaveMecFile(const std::string& fileName);
  bool OpenMecFile(const std::string& fileName);
  void WriteLisagePart(TBinaryWriter& w) const;
  // False for a newer version (after IDS_1288).
  bool ReadLisagePart(TBinaryReader& r);
  bool SaveLisageFile(const std::string& fileName);
  bool OpenLisageFile(const std::string& fileName);
  void WriteCompressedWeaveMatrix(TBinaryWriter& w) const;
  void ReadCompressedWeaveMatrix(TBinaryReader& r);
  void WriteWeaveMatrixBytes(TBinaryWriter& w) const;
  void ReadWeaveMatrixBytes(TBinaryReader& r);

  // A picture or a sibling design file (".bmp", ".tif", ".png", ".gif",
  // ".jpg", ".dad", ".zqp", ".zqt") as the point paper (DMPictureDesign.cpp).
  // The file is read whole before anything changes; false, after the
  // message, when it was cancelled or could not be read.
  bool OpenPictureAsDesign();
  bool OpenPictureFileAsDesign(const std::string& fileName);
  TFileDialogRequest PictureDesignDialog() const;
  // The design's palette (1 to 99 entries) as the first yarn colours, when the user agrees.
  void ApplyDesignColoursToYarns();
  // The repeat of the last paint or separated design opened.
  TDesignRepeat DesignRepeat;
  // The jacquard design's answers to IDS_1647 (Yes closes the design, No
  // drops its card); empty until the design connects them.
  std::function<void()> CloseJacquardDesign;
  std::function<void()> ClearFinalWeaveMaps;

  // Yarns (DMYarns.cpp).
  void ClearYarns(bool freePictures, bool keepFirstColourway);
  // A new fabric's palette: the start colours and yarns, nothing of the fabric before.
  void StartNewPalette(std::uint32_t colourSeed);
  // Reloads the swapped-out pictures of the active colourways; false with
  // the first slot that failed.
  bool LoadYarnImages(int& index, bool& isWeft);
  TYarnContext YarnContext() const;
  // Builds the pictures of the virtual yarns in use that have none (the
  // start yarns of a new fabric), as the fabric reader does: the slot's
  // colour becomes the yarn's display colour unless keepColours.
  // allStartSlots: the 16 slots of the start yarns too, beyond the colours
  // in use (a new fabric).
  void BuildMissingYarnPictures(bool allStartSlots = false, bool keepColours = false);
  // The used slots of the colourway get plain one-colour virtual yarns of
  // the colourway's colours, which stay as they are (an imported fabric
  // that brings colours only).
  void SetPlainVirtualYarns(int colourway);
  // --- Life of the data module -------------------------------------------
  // Reads the settings, builds the folders, loads the colour profiles, sets
  // the empty fabric and opens the database. False when start-up must end
  // the program (the reason has been shown); destroy it then as usual.
  bool DataModuleCreate();
  // Closes and deletes the scratch tables, closes the libraries, removes
  // the private temporary folder and frees what creation made.
  void DataModuleDestroy();
  bool TerminateRequested() const { return terminateRequested_; }
  // The machine's processors and printers; tests replace it.
  std::function<TMachineFacts()> MachineFacts = CurrentMachineFacts;
  // The start values of an empty fabric in the open document.
  void SetEmptyFabricStartValues(std::uint32_t colourSeed);

  // Colour profiles.
  void ProfileLoadProgress(int percent);
  std::string GetLinkedProfileName(const std::string& printerName) const;
  void LoadPrinterLinkedProfile(const std::string& printerName);

  // Progress of long loops: the bar moves at most once a second, the window
  // is kept painted on every call.
  void StepProgressBar();
  void StepProgress(std::int64_t index, std::int64_t count);
  std::function<std::int64_t()> TickCount;  // milliseconds; steady clock when empty
  std::int64_t LastProgressTick = 0;

  // Database.
  TDatabaseTables& Tables() { return *tables_; }
  bool DatabaseOpen() const;
  // Opens the library database in folder and prepares every table; false
  // (after IDS_312/IDS_313) when the folder does not exist.
  bool OpenDatabase(const std::string& folder);
  void CloseDatabase();
  void PrepareDatabaseTables();
  void PrepareExportTable();
  void GetCustomField();
  std::array<std::string, ArticleTextCount> CustomFieldCaptions;
  // The drafting file image of the open fabric, for the drafting library.
  std::function<TBytes()> DraftingFileImage;
  void WeaveTableAfterPost(TDataSet& table);
  void WeaveTableDeleteError(TDataSet& table, const std::string& error);
  void WeaveTableEditError(TDataSet& table, const std::string& error);
  void WeaveTablePostError(TDataSet& table, const std::string& error);
  void DraftTableAfterInsert(TDataSet& table);
  void DraftTableBeforePost(TDataSet& table);
  void DraftTableAfterPost(TDataSet& table);
  void DraftTableAfterScroll(TDataSet& table) {}

  // Colour libraries, colour chart, multi-fabric list, language.
  TColorLibList ColourLibraries;
  // False, after the message, when the file is missing or refused: the
  // loaded library and its file name stay as they were.
  bool OpenColourLibrary(const std::string& fileName);
  void RefreshColourLibraryList();
  static constexpr std::size_t ColourChartBytes = 46080;
  std::vector<std::uint8_t> ColourChartTable;
  // Throws EFileError when the chart cannot be read whole.
  void LoadColourChart();
  // The chart file of that name in the user's data folder, else among the
  // installed resources (or the build's); empty when there is none.
  static std::string FindColourChartFile(const std::string& fileName, const std::string& systemFolder);
  struct TMultiFabricEntry {
    std::string FileName, Name;
    std::int32_t Number = 0;
    std::vector<std::int32_t> Values;
  };
  static constexpr int MultiFabricEntries = 300;
  std::vector<TMultiFabricEntry> MultiFabricList = std::vector<TMultiFabricEntry>(MultiFabricEntries);
  std::int32_t MultiFabricCount = 0;
  std::int32_t MultiFabricPosition = 0;
  void ClearMultiFabricList();
  std::int32_t ActiveLanguageNumber = 1;
  std::string InterfaceFontName = "Tahoma";
  std::int32_t InterfaceFontCharset = 0;
  // Makes language the active one and tells the windows.
  void ChangeLanguage(int language);
  void siLangDatasChangeLanguage();
  void AlertWindowShowMessage();
  // Mails the open fabric with its yarn files through the desktop's mail
  // client; yarn files that are not found are reported and left out.
  void SendFabricByEmail(const std::string& recipient, const std::string& subject, const std::string& body);
  // True when the yarn reader takes the file: only such files go with the fabric.
  bool IsMailableYarnFile(const std::string& path) const;
  // Starts the mail client with an argument vector; false when it could not start.
  std::function<bool(const std::vector<std::string>&)> RunMailClient;

  // Exchange files. Every read parses the whole file aside and changes the
  // document only once it was read; each returns false after its message.
  // Drafting file ".dft" (formats/DraftingFile.cpp).
  TBytes WriteDraftingFile() const;
  bool SaveDraftingFile(const std::string& fileName) const;
  bool ReadDraftingFile(std::span<const std::uint8_t> bytes);
  bool OpenDraftingFile(const std::string& fileName);
  bool IsStraightDraft() const;
  bool HasMissDents() const;
  // A new dent starts after the empty dents of each end 1..DraftingRepeat-2.
  void NormaliseDentingAtMissDents();
  // Dobby file ".dob" (formats/DobbyFile.cpp), read into Dob.
  TDobbyFile Dob;
  TBytes WriteDobbyFile();
  bool SaveDobbyFile(const std::string& fileName);
  bool ReadDobbyFile(std::span<const std::uint8_t> bytes);
  bool OpenDobbyFile(const std::string& fileName);
  // Fabric information file ".fif" (formats/FabricInfoFile.cpp).
  TBytes WriteFifFile() const;
  bool SaveFifFile(const std::string& fileName);
  // Leaves the stream after the compressed part.
  bool ReadFifFile(TBinaryReader& stream);
  bool OpenFifFile(const std::string& fileName);
  // Drafting and denting repeats made one common repeat (at most the body ends).
  void AlignImportedRepeats();
  // The per-dent miss list of version-1 information files spread over the ends.
  void ConvertOldDentList(const std::vector<std::uint8_t>& oldList);
  // WIF 1.1 (formats/WifFile.cpp); the export writes a fresh file.
  bool ExportWif(const std::string& fileName) const;
  bool ImportWif(const std::string& fileName);
  // fileName, when given, is named in a refusal.
  bool ImportWifText(std::string_view text, const std::string& fileName = {});
  // XML fabric exchange (formats/XmlExchange.cpp) through the Article, Warp
  // and Weft tables. ExportXml writes the tables as they are with the
  // fabric's patterns; ExportXmlOfFabric fills them from the fabric first
  // and empties them afterwards. ImportXml reads the file into the tables
  // and the patterns, then the fabric from the tables; warnings go to the
  // load-warning window.
  bool ExportXml(const std::string& fileName);
  bool ExportXmlOfFabric(const std::string& fileName);
  void FillXmlTablesFromFabric();
  // The technical sheet's filler of Article, Warp and Weft, installed by the
  // reports; FillXmlTablesFromFabric uses it when it is set.
  std::function<void()> FillReportTables;
  bool ImportXml(const std::string& fileName);
  bool ReadXmlDocument(std::string_view text);
  void LoadFabricFromTables();
  // Fabric files of two other weaving programs, imported as dobby fabrics
  // (formats/ForeignImports.cpp): the chunked ".tis" file and the file of
  // fixed positions. Each reads the whole file into a copy of the open
  // fabric and takes it only once it was read; false, after the message,
  // with the open fabric untouched. The imported fabric has no file path.
  bool ImportColorweaveFile(const std::string& fileName);
  // Asks for the file with ColoradoDialog first.
  bool ImportColoradoFile();
  bool ImportColoradoFile(const std::string& fileName);
  static TFileDialogRequest ColoradoDialog();
  // The thumbnail and preview of a file head: from FabricPreviewPicture, the
  // built-in pictures without it.
  void MakeFilePictures(std::shared_ptr<TDibImage>& thumbnail, std::shared_ptr<TDibImage>& preview) const;

  // Pictures and work objects shared by the simulation and the files.
  TSharedPictures& Pictures();

private:
  bool ReadPictureDesign(const std::string& fileName, TDesignFileContent& content);
  TFabricFileEnvironment FabricFileEnvironment() const;
  void TakeFabric(TFabricFileContent& content, const std::string& fileName);
  // Storage for the next read: the yarn tables are big, so a document is
  // recycled rather than made anew for every file.
  std::unique_ptr<TFabricDocument> TakeSpareDocument();
  void FinishLoadedFabric(const TFabricFileContent& content);
  // A copy of the open document in recycled storage, and its taking in
  // place of the open one (which becomes the spare).
  std::unique_ptr<TFabricDocument> CopyOfDocument();
  void CommitDocument(std::unique_ptr<TFabricDocument> fresh);
  // The copy of the open fabric that an import reads into, and its taking.
  std::unique_ptr<TFabricDocument> StartForeignImport(bool clearColourways);
  void TakeForeignImport(std::unique_ptr<TFabricDocument> fresh);

  template <class F>
  void Notify(F f) {
    for (auto* o : std::vector<IFabricObserver*>(observers_)) f(*o);
  }
  void ReduceShaftsPass();

  std::unique_ptr<TFabricDocument> doc_;
  std::vector<IFabricObserver*> observers_;
  std::vector<std::string> loadWarnings_;
  std::unique_ptr<TFabricDocument> spareDocument_;
  bool loadWarningPending_ = false;
  bool modified_ = false;
  int progress_ = 0;

  bool StartupSteps();
  bool LoadStartupProfiles();
  void RequestTerminate() { terminateRequested_ = true; }
  std::shared_ptr<TDatabaseTables> tables_ = std::make_shared<TDatabaseTables>();
  std::shared_ptr<TSharedPictures> pictures_;
  bool terminateRequested_ = false;
  bool created_ = false;
};

// The program's data module. The start-up owns it (TDMOwner) and ends it
// before main returns, while every static it uses (the mapping registry,
// the translation store) still exists. Without an owner (tests, tools) the
// first call makes one that is never destroyed, for the same reason.
TDM& DM();

class TDMOwner {
public:
  TDMOwner();
  // DM() answers with a module made elsewhere (a test's window) while this lives.
  explicit TDMOwner(TDM& borrowed);
  ~TDMOwner();
  TDMOwner(const TDMOwner&) = delete;
  TDMOwner& operator=(const TDMOwner&) = delete;
  TDM& Get() const { return *current_; }

private:
  std::unique_ptr<TDM> dm_;
  TDM* current_ = nullptr;
  TDM* previous_ = nullptr;
};
