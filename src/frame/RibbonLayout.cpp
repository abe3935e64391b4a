// The ribbon's pages, groups and menus. Groups list their controls in the
// order the user reads them; small buttons fill columns of three rows.
#include "frame/RibbonLayout.h"

#include <array>
#include <string_view>

namespace {

using K = TRibbonItemKind;
using I = TRibbonItem;
using namespace std::string_view_literals;

// MainPage
constexpr I MainToolbar[] = {{K::Large, "ActShowDesigner"}, {K::Large, "ActTechnique"}, {K::Large, "ActData"},
                             {K::Large, "ActKeybd", "SequencePopup"}, {K::Large, "ActRepeatSmall"},
                             {K::Large, "ActExportMachineSmall", "ProductionMenu"}};
// An item may stop after its name; the menu, caption and number places then keep their defaults.
constexpr I DobbyToolbar[] = {{K::Large, "ActWeaveLibrary"}, {K::Large, "ActShowWeaveLibrary"}};
constexpr I JacquardToolbar[] = {{K::Large, "ActShowMiseEnCarte"}};
// The third place names a menu from the Menus table, here YarnPopup. With three rows to a column,
// the four small buttons fill one column and ActVarLast starts the next.
constexpr I VarianteToolbar[] = {{K::Large, "ActVar"}, {K::Large, "ActShowYarnLibrary", "YarnPopup"},
                                 {K::Small, "ActVarFirst"}, {K::Small, "ActVarMoins"},
                                 {K::Small, "ActVarPlus"}, {K::Small, "ActVarLast"}};
// The three small buttons fill exactly one column beside the large one; a fourth would open
// another.
constexpr I SimulToolbar[] = {{K::Large, "ActSimuler"}, {K::Small, "ActPrintPreviewsmall"},
                              {K::Small, "ActPrintSmall"}, {K::Small, "ActWebUpdate"}};
// Item arrays must stand above the group array that names them, because a constexpr initializer
// can use just what is already declared. The first value is the group's name as text, and
// LanguageCaptions.cpp lists the same text.
constexpr TRibbonGroup MainGroups[] = {
    {"MainToolbar", "Interfaces communes", MainToolbar},
    {"DobbyToolbar", "Armures", DobbyToolbar},
    {"JacquardToolbar", "Jacquard", JacquardToolbar, true},
    {"VarianteToolbar", "Variante 1", VarianteToolbar},
    {"SimulToolbar", "Générer", SimulToolbar},
};

// MECPage
constexpr I AdvToolBar13[] = {{K::Large, "ActMECToolbar"}, {K::Large, "ActLisagetoolbar"},
                              {K::Small, "ActShowLisage"}, {K::Small, "ActShowMEC"}, {K::Small, "Actshowfinalweave"}};
constexpr I ConvJacToolbar1[] = {{K::Large, "ActPrintLisage"}, {K::Large, "ActOpenlisage"},
                                 {K::Large, "ActSavelisage"}, {K::Large, "ActClearCarton"}};
// ActDamasse is both the button's own action and the first entry of the menu it opens, so a rename
// has to reach JacTypePopup as well.
constexpr I ConvJacToolbar2[] = {{K::Large, "ActDamasse", "JacTypePopup"}};
// Controls with a value end in three numbers: lowest, highest and starting value. nbChaineEdit
// runs from 1 to 16 and starts at 1; HTB runs from -180 to 180 and starts in the middle at 0. The
// third place belongs to the menu name, so the caption must stay in the fourth. In these tables
// each starting value lies within its own range; keep that when a limit changes.
constexpr I ConvJacToolbar3[] = {{K::SpinBox, "nbChaineEdit", "", "Chaine", 1, 16, 1},
                                 {K::SpinBox, "nbTrameEdit", "", "Trame", 1, 16, 1},
                                 {K::TrackBar, "HTB", "", "Tonalité", -180, 180, 0},
                                 {K::TrackBar, "STB", "", "Saturation", -100, 100, 0},
                                 {K::TrackBar, "LTB", "", "Luminosité", -30, 30, 0},
                                 {K::TrackBar, "CTB", "", "Contraste", -30, 30, 0},
                                 {K::TrackBar, "BTB", "", "Présence du noir", 0, 100, 0}};
// MoirrageTB starts at 92 of 100, unlike the bars of ConvJacToolbar3, which start at 0.
constexpr I ConvJacToolbar4[] = {{K::Large, "ActIrregulareffect"},
                                 {K::TrackBar, "MoirrageTB", "", "Anti-moirrage", 0, 100, 92},
                                 {K::Small, "ActHistogram"}, {K::Small, "ActDoubleFace"}};
constexpr I ConvJacToolbar6[] = {{K::Large, "ActGenererCarton"}, {K::Large, "ActValidCarton"}};
// Each large button is followed by one small icon. The array is the reading order, so sorting the
// items by kind would tear these pairs apart.
constexpr I MECToolbar2[] = {{K::Large, "ActRefreshMEC"}, {K::SmallIcon, "ActAnalyseColors"},
                             {K::Large, "ActopenMEC"}, {K::SmallIcon, "ActShowColorUsedInWeft"},
                             {K::Large, "ActSaveMEC"}, {K::SmallIcon, "ActShowColorUsedInWarp"}};
// Four large buttons, then four small ones: one full column of three and one button in the next.
constexpr I MECToolbar3[] = {{K::Large, "ActLattageWizard"}, {K::Large, "ActCustomLattage"},
                             {K::Large, "ActAutoSequence"}, {K::Large, "ActLattageAuto"},
                             {K::Small, "ActLattageClavier"}, {K::Small, "ActVerifyLattage"},
                             {K::Small, "ActRedistLats"}, {K::Small, "ActStatLattage"}};
constexpr I MECToolbar4[] = {{K::Large, "ActModeEponge"}, {K::Large, "ActTowelWizard"},
                             {K::Small, "ActInitTowelMode"}, {K::Small, "ActinverserGalon"},
                             {K::Small, "ActHauteurBoucle"}};
// Combo boxes give a name and a caption but no numbers and no choices. The caption "Densité"
// returns on DensiteCB in TechCardToolbar, so a control has to be found by its name.
constexpr I MECToolbar5[] = {{K::ComboBox, "MECDensiteCB", "", "Densité"},
                             {K::ComboBox, "MECLisiereCB", "", "Lisiere"},
                             {K::ComboBox, "MECHauteurCB", "", "Hauteur"}};
// ConvJacToolbar1 to ConvJacToolbar4 carry true as the fourth value; ConvJacToolbar6 leaves it out
// in spite of its name. Copying a neighbour's line to add a group copies this value too.
constexpr TRibbonGroup MECGroups[] = {
    {"AdvToolBar13", "Fonctions", AdvToolBar13},
    {"ConvJacToolbar1", "Import/Export", ConvJacToolbar1, true},
    {"ConvJacToolbar2", "Type de Jacquard", ConvJacToolbar2, true},
    {"ConvJacToolbar3", "Caractéristiques", ConvJacToolbar3, true},
    {"ConvJacToolbar4", "Ombrage", ConvJacToolbar4, true},
    // The card's steps stay on the page whichever tool set is shown.
    {"ConvJacToolbar6", "Conversion", ConvJacToolbar6},
    {"MECToolbar2", "Affichage et fichiers", MECToolbar2},
    {"MECToolbar3", "Lattage", MECToolbar3},
    {"MECToolbar4", "Eponge", MECToolbar4},
    {"MECToolbar5", "Variable", MECToolbar5},
};

// JacProdPage
constexpr I AdvToolBar10[] = {{K::Large, "ActopenConfig", "PopupColettage"}, {K::Large, "ActSaveColletage"},
                              {K::Large, "ActPrintColletage"}};
// Nine small buttons make three full columns, so inserting one near the front shifts the rest
// across the columns.
constexpr I AdvToolBar8[] = {{K::Small, "ActCrochetsVides"}, {K::Small, "ActCrochetsLisieres", "Lisierepopup"},
                             {K::Small, "ActCrochetsDistrib", "Distribpopup"}, {K::Small, "ActCrochetsDessin"},
                             {K::Small, "ActCrochetsRegulateur"}, {K::Small, "ActCrochetsfonction"},
                             {K::Small, "ActCrochetsBordeurGauche"}, {K::Small, "ActCrochetsBordeurDroite"},
                             {K::Small, "ActCrochetsFrange"}};
// A MenuButton uses both the third and the fourth place: AdvGlowButton193 shows "Valeur standard"
// and names the menu Hookpopup. NBCrochet takes 1 to 20000 and starts at 1344; ProfEdit takes 1 to
// 64 and starts at 16. Small buttons and small icons are mixed in reading order, so the kind of an
// item cannot be told from its position.
constexpr I AdvToolBar9[] = {{K::SpinBox, "NBCrochet", "", "Crochets", 1, 20000, 1344},
                             {K::ComboBox, "mecaniqueCB", "", "Type de mécanique"},
                             {K::MenuButton, "AdvGlowButton193", "Hookpopup", "Valeur standard"},
                             {K::SmallIcon, "ActOneZone"},
                             {K::SmallIcon, "ActShowHookcounted"},
                             {K::SpinBox, "NBMecaniques", "", "Mécaniques", 1, 16, 1},
                             {K::ComboBox, "MetierCB", "", "Configuration métier"},
                             {K::SpinBox, "ProfEdit", "", "Profondeur", 1, 64, 16},
                             {K::SmallIcon, "ActLisieresFromRegulateur"},
                             {K::SmallIcon, "ActshowColletagestaubli"},
                             {K::MenuButton, "AdvGlowButton195", "Mecaniquepopup", "Mecaniques type"},
                             {K::Small, "ActFonctionAGauche"}, {K::Small, "ActNoFloppy"}, {K::Small, "ActJC4ToFile"},
                             {K::Small, "ActFonctionADroite"}, {K::SmallIcon, "ActJC6picture"},
                             {K::Small, "ActMelangeur"}, {K::Small, "ActVirtualFunctions"},
                             {K::Small, "ActJC6AllColorways"}, {K::SmallIcon, "ActControler"}};
constexpr I AdvToolBar12[] = {{K::Large, "ActJC5Network"}, {K::IpEdit, "IPEdit1", "", "Adresse IP"}};
// The three radio buttons suiviCB, amalgamecb and customCB are separated by small buttons and an
// edit field. Code that needs the choices together has to pick them by kind or name, not take
// neighbouring entries.
constexpr I AdvToolBar11[] = {{K::RadioButton, "suiviCB", "", "Colletage Suivi"}, {K::Small, "ActCentre"},
                              {K::Edit, "colletageEdit", "", "Colletage"},
                              {K::RadioButton, "amalgamecb", "", "Colletage Amalgamé"}, {K::Small, "ActFlip"},
                              {K::RadioButton, "customCB", "", "Personnalisé"}, {K::Small, "ActMirror"}};
// The lamps stand in the order 2, 3, 1, so the index in this array does not give the number in a
// lamp's name.
constexpr I ExportColletageToolbar[] = {{K::Large, "ActExportCard"}, {K::Lamp, "ComLed2"},
                                        {K::Lamp, "ComLed3"}, {K::Lamp, "ComLed1"}};
// The array decides the order of the groups, not the numbers in their names, which run 10, 8, 9,
// 12, 11. None of these groups has a row in LanguageCaptions.cpp, so that table offers no key for
// their captions.
constexpr TRibbonGroup JacProdGroups[] = {
    {"AdvToolBar10", "Colletages", AdvToolBar10},
    {"AdvToolBar8", "Crochets", AdvToolBar8},
    {"AdvToolBar9", "Machine", AdvToolBar9},
    {"AdvToolBar12", "Reseau", AdvToolBar12},
    {"AdvToolBar11", "Disposition", AdvToolBar11},
    {"ExportColletageToolbar", "Exporter", ExportColletageToolbar},
};

// DesignPage
constexpr I DesignToolbar[] = {{K::Large, "ActProtectDesign"}, {K::Large, "ActClearDesign"},
                               {K::Large, "ActRapportSequenceToWeave"}, {K::Large, "ActClavier"},
                               {K::Small, "ActRepeatDesign"}, {K::Small, "ActSymmetryDesign"},
                               {K::Small, "ActAllYarns"}, {K::SmallIcon, "ActOddYarns"},
                               {K::SmallIcon, "ActPeerYarns"}, {K::Small, "ActCH2TR"}, {K::Small, "ActTR2CH"}};
constexpr I WizardToolbar[] = {{K::Large, "ActDesignerwizard"}, {K::Large, "ActDenimWizard"},
                               {K::Large, "ActGradientSeq"}, {K::Large, "ActShowDobOpenForm"},
                               {K::Large, "ActScanFabric"}};
// "Dessin" is also the caption of WeaveDesignToolBar on TechnicalPage, and both use the key
// IDS_71; a new text for that key concerns two pages.
constexpr TRibbonGroup DesignGroups[] = {
    {"DesignToolbar", "Dessin", DesignToolbar},
    {"WizardToolbar", "Assistant", WizardToolbar},
};

// TechnicalPage
constexpr I TechDisplayToolbar[] = {{K::Large, "ActRefreshDrawDown"}, {K::SmallIcon, "ActGrayDrawDown"},
                                    {K::TrackBar, "ZoomDrawDown", "", "Intensité", 1, 30, 10},
                                    {K::SmallIcon, "ActColorDrawdown"}, {K::SmallIcon, "ActShowLisieresDD"}};
// RepeatEdit stands between ActMoveDown and ActMoveRight, so the four move icons are not one
// unbroken run. It takes 1 to 100 and starts at its lowest value.
constexpr I TechEditToolbar[] = {{K::Large, "ActSelect", "Selectionpopup"}, {K::Large, "ActPasteTech"},
                                 {K::SmallIcon, "ActCut"}, {K::SmallIcon, "ActCopy"}, {K::SmallIcon, "ActPasteAt"},
                                 {K::SmallIcon, "ActSelTool"}, {K::SmallIcon, "ActMoveLeft"},
                                 {K::SmallIcon, "ActMoveUp"}, {K::SmallIcon, "ActMoveDown"},
                                 {K::SpinBox, "RepeatEdit", "", "Répétitions", 1, 100, 1},
                                 {K::SmallIcon, "ActMoveRight"}};
constexpr I TechCardToolbar[] = {{K::SmallIcon, "ActOpenCartonAsBMP"}, {K::ComboBox, "DensiteCB", "", "Densité"},
                                 {K::SmallIcon, "ActAddCartonToLibrary"}, {K::SmallIcon, "ActCustomRegulator"},
                                 {K::SmallIcon, "ActSaveImage"}, {K::SmallIcon, "ActDepavage"},
                                 {K::SmallIcon, "ActCartonNumerique"}};
// Two buttons have menus of their own: ActLineRentrage names RentrageMenu with three entries,
// ActRentrageKeybd names PiquageMenu with one. Neither button's action is repeated in its menu,
// unlike ActDamasse in JacTypePopup.
constexpr I DraftToolbar[] = {{K::Large, "ActLineRentrage", "RentrageMenu"}, {K::Large, "ActRentrageKeybd", "PiquageMenu"},
                              {K::Large, "ActDraftingWizard"}, {K::Large, "ActDraftingLibrary"},
                              {K::SmallIcon, "ActReduceShaft"}, {K::SmallIcon, "ActEchangeCadres"},
                              {K::SmallIcon, "ActEchangeCadresWizard"}};
// A single button is still written as an array, so that the group takes it like the longer lists.
constexpr I WeaveDesignToolBar[] = {{K::Large, "ActWeaveWizard"}};
// The large ActDoublechaine separates the small ActEchangeWarp and ActEchangeWeft; moving it
// changes which controls are neighbours.
constexpr I TechInfToolbar[] = {{K::Large, "ActRepeat"}, {K::SmallIcon, "ActStat"}, {K::SmallIcon, "Actlisses"},
                                {K::SmallIcon, "ActConvertToDrawDown"}, {K::Small, "ActEchangeWarp"},
                                {K::Large, "ActDoublechaine"}, {K::Small, "ActEchangeWeft"},
                                {K::SmallIcon, "ActMirrorDesign"}, {K::SmallIcon, "ActMoveOurdissage"},
                                {K::SmallIcon, "ActFlipDesign"}, {K::SmallIcon, "ActEnvergure"},
                                {K::SmallIcon, "ActDobby2Jac"}, {K::SmallIcon, "ActJacq2Dobby"}};
// The capital B in WeaveDesignToolBar is part of the name. An exact comparison with the spelling
// of the other groups would miss it.
constexpr TRibbonGroup TechnicalGroups[] = {
    {"TechDisplayToolbar", "Affichage", TechDisplayToolbar},
    {"TechEditToolbar", "Edition", TechEditToolbar},
    {"TechCardToolbar", "Carton", TechCardToolbar},
    {"DraftToolbar", "Rentrage et Piquage", DraftToolbar},
    {"WeaveDesignToolBar", "Dessin", WeaveDesignToolBar},
    {"TechInfToolbar", "Informations et Optimisations", TechInfToolbar},
};

// ColorwayPage
constexpr I ColorwayGenToolbar[] = {{K::Large, "ActReloadYarn"}, {K::Large, "ActNewVar"}, {K::Large, "ActNewVarCopy"},
                                    {K::Large, "ActDeleteVar"}, {K::Small, "ActReferences"}, {K::Small, "ActOpenVar"},
                                    {K::Small, "ActExportVar"}, {K::Large, "ActColorwayWizard"},
                                    {K::Small, "ActVarCH2TR"}, {K::Small, "ActVarTR2CH"}};
// This group and ColorwayWeftToolbar have the same shape: a large paste button, then copy and
// exchange as small icons. Keep the two in step when one changes.
constexpr I ColorwaywarpToolbar[] = {{K::Large, "ActPasteVarChaine"}, {K::SmallIcon, "ActCopyVarChaine"},
                                     {K::SmallIcon, "ActXchangeWarpColor"}};
constexpr I ColorwayWeftToolbar[] = {{K::Large, "ActPasteVarTrame"}, {K::SmallIcon, "ActCopyVarTrame"},
                                     {K::SmallIcon, "ActXchangeWeftColor"}};
// ActShowYarnLibrary has no menu here but names YarnPopup in VarianteToolbar: the menu belongs to
// the item, not to the action. PreviewCB gives no starting state, so it keeps the item's default.
constexpr I ColorWaysortToolbar[] = {{K::Edit, "TriFilNameEdit", "", "Nom"}, {K::SmallIcon, "ActValidFiltre"},
                                     {K::SmallIcon, "ActClearFilter"}, {K::Small, "ActShowYarnFilter"},
                                     {K::Small, "ActShowYarnLibrary"}, {K::CheckBox, "PreviewCB", "", "Aperçu temps reel"}};
// The same four actions as the small buttons of VarianteToolbar, here as large ones. ActVarLast
// comes before ActVarPlus, so an index into one array does not fit the other.
constexpr I Colorwaynavitoolbar[] = {{K::Large, "ActVarFirst"}, {K::Large, "ActVarMoins"},
                                     {K::Large, "ActVarLast"}, {K::Large, "ActVarPlus"}};
constexpr TRibbonGroup ColorwayGroups[] = {
    {"ColorwayGenToolbar", "Général", ColorwayGenToolbar},
    {"ColorwaywarpToolbar", "Chaine", ColorwaywarpToolbar},
    {"ColorwayWeftToolbar", "Trame", ColorwayWeftToolbar},
    {"ColorWaysortToolbar", "Tri des fils", ColorWaysortToolbar},
    {"Colorwaynavitoolbar", "Navigation", Colorwaynavitoolbar},
};

// SimulationPage
constexpr I AdvToolBar1[] = {{K::SpinBox, "StartChaineEdit", "", "Chaine", 0, 49999, 0},
                             {K::SpinBox, "StartTrameEdit", "", "Trame", 0, 49999, 0}};
// ActSimuler is also the large button of SimulToolbar on MainPage. Both items refer to the action
// by name, so a rename has to reach both.
constexpr I SimulMainToolbar[] = {{K::Large, "ActSimuler"}, {K::Large, "ActHugeSimul"}, {K::Large, "ActShowVariantes"},
                                  {K::Large, "ActBlanket"}, {K::Large, "act3D"}, {K::Large, "Act3DDetail"}};
// ActImprimer is a button here and also an entry of ImpPopup, the menu named by ActSelImp at the
// end of the group.
constexpr I SimulImpToolbar[] = {{K::Large, "ActCustomizePrinting"}, {K::SmallIcon, "ActCustomizeNormal"},
                                 {K::SmallIcon, "ActCustomizeMultiFabric"}, {K::Large, "ActImprimerPreview"},
                                 {K::Large, "ActImprimer"}, {K::Large, "ActSelImp", "ImpPopup"}};
// The spin boxes of AdvToolBar1 run from 0 to 49999, while nbChaineEdit and nbTrameEdit, with the
// same captions "Chaine" and "Trame", run from 1 to 16. Look controls up by name, never by
// caption.
constexpr TRibbonGroup SimulationGroups[] = {
    {"AdvToolBar1", "Vue de Départ", AdvToolBar1},
    {"SimulMainToolbar", "Simulations", SimulMainToolbar},
    {"SimulImpToolbar", "Impressions", SimulImpToolbar},
};

// Finishingpage: the track bars start disabled with their effect off.
constexpr I FeutrageToolbar[] = {{K::Large, "ActFeutrage"},
                                 {K::TrackBar, "FeutrageDispTB", "", "Dispertion", 0, 100, 2},
                                 {K::TrackBar, "FeutrageIntTB", "", "Intensité", 0, 100, 8}};
// Similar bars have different limits: LavageDispTB ends at 50, FeutrageDispTB at 100, though both
// start at 2. A position cannot be carried from one to the other without checking the range.
constexpr I Lavagetoolbar[] = {{K::Large, "ActLavage"},
                               {K::TrackBar, "LavageDispTB", "", "Dispersion", 0, 50, 2},
                               {K::TrackBar, "LavagePoilsTB", "", "Longueur de poils", 0, 100, 20},
                               {K::TrackBar, "LavageintTB", "", "Densité", 0, 100, 3}};
// The two radio buttons have names that begin like actions, but their kind makes them choices with
// captions of their own. A lookup by the "Act" prefix would mix them with the buttons.
constexpr I DelavageToolbar[] = {{K::Large, "ActDelavage"},
                                 {K::RadioButton, "ActDelavageFil", "", "Fil"},
                                 {K::RadioButton, "ActDelavageTissu", "", "Tissu"},
                                 {K::TrackBar, "DelavageIntTB", "", "Intensité", 0, 100, 30}};
// GonflementFactorTB has just four whole positions, 3 to 6, and starts at the lowest. The other
// bars of this page begin at 0, so resetting them all to 0 would put this one out of range.
constexpr I AdvToolBar2[] = {{K::Large, "ActGonflement"}, {K::SmallIcon, "ActGonfleChaine"},
                             {K::SmallIcon, "ActGonfleTrame"}, {K::Small, "ActTextured"},
                             {K::TrackBar, "GonflementFactorTB", "", "Facteur de gonflement", 3, 6, 3}};
constexpr I cloquageToolbar[] = {{K::Large, "ActSeersucker"}, {K::Large, "ActCrinkleSetting"}};
// SurimpressionAlphaTB runs to 255, not 100, so its value is no percentage: the start of 250 is
// about 98 percent of the range.
constexpr I OverPrintToolbar[] = {{K::Large, "ActSurimpression"}, {K::Small, "ActOpenSurimpression"},
                                  {K::Small, "ActSurimpressionSize"},
                                  {K::TrackBar, "SurimpressionAlphaTB", "", "Opacité", 0, 255, 250}};
// Built like OverPrintToolbar, with a large button, two small ones and a bar, but this bar ends at
// 100 and starts at 40.
constexpr I FlocageToolbar[] = {{K::Large, "ActPressure"}, {K::Small, "ActOpenPressure"}, {K::Small, "ActPressureSize"},
                                {K::TrackBar, "PressureIntTB", "", "Intensité de la pression", 0, 100, 40}};
constexpr I OmbrageToolbar[] = {{K::Large, "ActOmbrage"}, {K::TrackBar, "OmbrageIntTB", "", "Intensité", 0, 100, 5}};
constexpr I ReliefToolbar[] = {{K::Large, "ActTexture"}, {K::TrackBar, "ReliefintTB", "", "Intensité", 0, 100, 17}};
// The colour selector takes a name and a caption; the number places are left out, as for the combo
// boxes.
constexpr I SimDiversToolbar[] = {{K::Large, "ActCrantage"}, {K::Large, "ActEconomic"},
                                  {K::ColourSelector, "AdvColorSelector1", "", "Fond"}, {K::Large, "ActGoodQuality"}};
// Names and captions can differ widely: FlocageToolbar shows "Gaufrage". AdvToolBar2 and
// FlocageToolbar have no row in LanguageCaptions.cpp, the other eight groups of this page do.
constexpr TRibbonGroup FinishingGroups[] = {
    {"FeutrageToolbar", "Feutrage", FeutrageToolbar},
    {"Lavagetoolbar", "Lavage", Lavagetoolbar},
    {"DelavageToolbar", "Délavage", DelavageToolbar},
    {"AdvToolBar2", "Gonflement", AdvToolBar2},
    {"cloquageToolbar", "Cloquage", cloquageToolbar},
    {"OverPrintToolbar", "Surimpression", OverPrintToolbar},
    {"FlocageToolbar", "Gaufrage", FlocageToolbar},
    {"OmbrageToolbar", "Ombrage", OmbrageToolbar},
    {"ReliefToolbar", "Relief", ReliefToolbar},
    {"SimDiversToolbar", "Divers", SimDiversToolbar},
};

// ExtraPage
constexpr I DemoToolbar[] = {{K::Large, "ActAddSimul"}, {K::Large, "ActAddImage"}, {K::Large, "ActClearVideo"},
                             {K::Large, "ActCreateVideo"}, {K::TrackBar, "QualityTB", "", "Qualité", 25, 100, 80}};
// A page takes a list of groups, so even a single group is wrapped in an array. Its bar QualityTB
// cannot go below 25 and starts at 80.
constexpr TRibbonGroup ExtraGroups[] = {{"DemoToolbar", "Demo Tournante", DemoToolbar}};

// WindowPage
constexpr I WindowsToolbar[] = {{K::Large, "WindowCascade1"}, {K::Large, "WindowArrange1"},
                                {K::Large, "WindowTileHorizontal1"}, {K::Large, "WindowTileVertical1"},
                                {K::Large, "WindowMinimizeAll1"}};
// These item names do not begin with "Act", so code that walks the tables must not rely on that
// prefix. The caption "Disposition" is also used by AdvToolBar11.
constexpr TRibbonGroup WindowGroups[] = {{"WindowsToolbar", "Disposition", WindowsToolbar}};

// The fourth value is false for the five pages from MECPage to ColorwayPage; the others keep the
// default. MECPage and JacProdPage have no row in LanguageCaptions.cpp, the other eight pages have
// one.
constexpr TRibbonPage Pages[] = {
    {"MainPage", "Fonctions principales", MainGroups},
    {"MECPage", "Jacquard", MECGroups, false},
    {"JacProdPage", "Production", JacProdGroups, false},
    {"DesignPage", "Design", DesignGroups, false},
    {"TechnicalPage", "Technique", TechnicalGroups, false},
    {"ColorwayPage", "Variante", ColorwayGroups, false},
    {"SimulationPage", "Simulations et Impressions", SimulationGroups},
    {"Finishingpage", "Finitions", FinishingGroups},
    {"ExtraPage", "Extras", ExtraGroups},
    {"WindowPage", "Fenêtres", WindowGroups},
};

// ActSaveAsSmall is a name of its own and not the ActSaveAs of the application menu, so a change
// to one entry does not touch the other.
constexpr std::string_view Quick[] = {"ActUndo", "ActRedo", "ActShowPalette", "Zoom", "ActSaveAsSmall",
                                      "ActOpenSmall", "ActSendToMapping", "ActSendByEmailSmall",
                                      "ActShowColorToolbar", "ActSaveWithoutThumb"};

constexpr std::string_view NewFabric[] = {"ActNewDobby", "ActNewJacquard"};
constexpr std::string_view Imports[] = {"ActImportColorweave", "ActColorweaveConverter", "ActImportColorado",
                                        "ActImportXML"};
// ActOpenCard is listed in ProductionMenu as well.
constexpr std::string_view OpenTech[] = {"ActOpenFIFFile", "ActOpenCarton", "ActOpenRentrage", "ActImportWif",
                                         "ActOpenCard"};
constexpr std::string_view SaveTech[] = {"ActSaveFIFFile", "ActSaveRentrage", "ActSaveCarton", "ActSaveHarness"};
constexpr std::string_view ExportData[] = {"ActExport", "ActExportationERP2", "ActExportXML", "ActExportWif",
                                           "ActSaveDobby"};
constexpr std::string_view ExportSimul[] = {"ActExportImage", "ActExportForInkJet", "ActExportLowRes",
                                            "ActExportSimul2D"};
// Rows come in two forms. Five name an action and stop there, such as ActBrowse; the other six
// give a caption, a heading and a list of actions, such as NewFabric with its two entries. The
// lists must be declared above this array.
constexpr TAppMenuEntry Left[] = {
    {"", "&Nouveau tissu", "Tissu", NewFabric},
    {"ActBrowse"},
    {"ActSearch"},
    {"", "Importation de tissus", "Provenance", Imports},
    {"", "Ouvrir des données techniques", "Type", OpenTech},
    {"ActSave"},
    {"ActSaveAs"},
    {"", "Sauver des données techniques", "Type", SaveTech},
    {"", "Exportation de données", "Type", ExportData},
    {"ActSendFabric"},
    {"", "Exportation de la simulation", "Type d'exportation", ExportSimul},
};
// These rows go on to a fifth value, a longer description, and {} fills the place of the action
// list on the way to it. In the "Réouvrir" row the third place holds HistoryMenu, a menu name,
// where the rows of Left hold a heading to show.
constexpr TAppMenuEntry Right[] = {
    {"ActOpen", "", "", {}, "Ouvrir un projet Vexa-Weave"},
    {"", "Réouvrir", "HistoryMenu", {}, "Réouverture de projets récemment ouverts"},
    {"ActOpenPicture", "", "", {}, "Ouvrir une esquisse en format standard"},
    {"ActOpenMiseEncarte", "", "", {}, "Ouvrir une mise en carte Vexa-Weave"},
};
// ActWebUpdate is also a small button of SimulToolbar.
constexpr std::string_view Bottom[] = {"ActQuit", "ActWebUpdate", "ActPref"};

constexpr std::string_view SequencePopup[] = {"ActGradient"};
// "-" is not an action; it splits the list into blocks of two, two and one. Code that looks up
// actions has to handle it first.
constexpr std::string_view ProductionMenu[] = {"ActFormatFloppy", "ActOpenCard", "-", "ActEncantrage",
                                               "ActClassique", "-", "ActDB1Converter"};
constexpr std::string_view YarnPopup[] = {"ActShowYarnFilter", "ActUpdateYarns"};
constexpr std::string_view JacTypePopup[] = {"ActDamasse", "ActShaded", "ActComplexe", "ActColorshade", "Actphoto"};
constexpr std::string_view Selectionpopup[] = {"ActSelectManually", "ActSelectAllWeave"};
constexpr std::string_view RentrageMenu[] = {"ActRentrageSuivi", "ActRentrageAmalgame", "ActRentragePointe"};
constexpr std::string_view PiquageMenu[] = {"ActPiquageClavier"};
// Entries that begin with "#" are texts placed ahead of a block, not actions: four actions follow
// "#Personnalisables", four follow "#Directes" and six follow "#Profils". Like "-", they must be
// sorted out before an action is looked up.
constexpr std::string_view ImpPopup[] = {"#Personnalisables", "ActImprimer", "ActPrintBlanket", "ActMultiPrint",
                                         "ActMultiFabric", "#Directes", "ActBrouillon", "actPrintMultipage3D",
                                         "ActPrintOnOnePage", "ActprintFullsize", "#Autres", "ActCatalogue",
                                         "-", "ActPrinterSetup", "#Profils", "ActionProfile1", "ActionProfile2",
                                         "ActionProfile3", "ActionProfile4", "ActionProfile5", "ActionProfile6"};
// Language names, not actions, in an order of their own. An index here is no language number:
// Spanish is at 3, but is program language 5 and message table 8.
constexpr std::string_view Flags[] = {"French", "English", "German", "Spanish", "Turkish", "Chinese"};
// A list can be found by FindActionMenu once it has a row here. Popupflag and PopupFlag2 share
// Flags, so an edit to that list changes both menus.
constexpr TMenuEntry Menus[] = {
    {"SequencePopup", SequencePopup}, {"ProductionMenu", ProductionMenu}, {"YarnPopup", YarnPopup},
    {"JacTypePopup", JacTypePopup},   {"Selectionpopup", Selectionpopup}, {"RentrageMenu", RentrageMenu},
    {"PiquageMenu", PiquageMenu},     {"ImpPopup", ImpPopup},             {"Popupflag", Flags},
    {"PopupFlag2", Flags},
};

// Starts with the two actions of NewFabric, written out again, so a new kind of fabric has to be
// added in both places.
constexpr std::string_view StartPanel[] = {"ActNewDobby", "ActNewJacquard", "ActOpen",  "ActBrowse",
                                           "ActSearch",   "ActCatalogue",   "ActTodo", "ActUpdatewizard"};

}  // namespace

// This and the other accessors return views of constant arrays that last for the whole run;
// callers may keep them and have nothing to free.
std::span<const TRibbonPage> RibbonPages() { return Pages; }
std::span<const std::string_view> QuickAccessItems() { return Quick; }
std::span<const TAppMenuEntry> AppMenuLeft() { return Left; }
std::span<const TAppMenuEntry> AppMenuRight() { return Right; }
std::span<const std::string_view> AppMenuBottom() { return Bottom; }
std::span<const TMenuEntry> ActionMenus() { return Menus; }
// The comparison is exact, capitals included: "Popupflag" is found, "PopupFlag" is not. The
// pointer leads into Menus itself and stays valid.
const TMenuEntry* FindActionMenu(std::string_view name) {
  for (const auto& m : Menus)
    if (m.Name == name) return &m;
  // Names without a row in Menus end here, among them HistoryMenu and Hookpopup from the tables
  // above, so a caller must test the result before using it.
  return nullptr;
}
std::span<const std::string_view> StartPanelActions() { return StartPanel; }
