/*
 * Holds a fixed table that pairs names of ribbon groups and pages with message keys and hands it
 * out as a read-only span; finding the texts and setting the captions is left to the caller.
 */
#include "frame/LanguageCaptions.h"

namespace {

// Control repeats the names in RibbonLayout.cpp, odd capitals included, so a rename there must be
// made here too. Keys are not unique: IDS_71 serves DesignToolbar and WeaveDesignToolBar, IDS_77
// serves ConvJacToolbar4 and OmbrageToolbar.
constexpr TUnicodeCaption UnicodeCaptionRows[] = {
    {"MainToolbar", "IDS_64"},          {"DobbyToolbar", "IDS_66"},        {"JacquardToolbar", "IDS_67"},
    {"VarianteToolbar", "IDS_68"},      {"SimulToolbar", "IDS_69"},        {"WizardToolbar", "IDS_70"},
    {"DesignToolbar", "IDS_71"},        {"ConvJacToolbar2", "IDS_72"},     {"ConvJacToolbar3", "IDS_73"},
    {"ConvJacToolbar1", "IDS_74"},      {"ConvJacToolbar6", "IDS_75"},     {"ConvJacToolbar4", "IDS_77"},
    {"TechEditToolbar", "IDS_78"},      {"TechDisplayToolbar", "IDS_76"},  {"DraftToolbar", "IDS_80"},
    {"TechInfToolbar", "IDS_81"},       {"TechCardToolbar", "IDS_82"},     {"WeaveDesignToolBar", "IDS_71"},
    {"ColorwayGenToolbar", "IDS_86"},   {"ColorwayWeftToolbar", "IDS_87"}, {"ColorwaywarpToolbar", "IDS_88"},
    {"ColorWaysortToolbar", "IDS_90"},  {"Colorwaynavitoolbar", "IDS_91"}, {"SimulMainToolbar", "IDS_92"},
    {"SimulImpToolbar", "IDS_93"},      {"SimDiversToolbar", "IDS_94"},    {"FeutrageToolbar", "IDS_95"},
    {"Lavagetoolbar", "IDS_96"},        {"DelavageToolbar", "IDS_97"},     {"cloquageToolbar", "IDS_98"},
    {"OverPrintToolbar", "IDS_99"},     {"ReliefToolbar", "IDS_101"},      {"OmbrageToolbar", "IDS_77"},
    {"DemoToolbar", "IDS_103"},         {"WindowsToolbar", "IDS_104"},     {"MainPage", "IDS_106"},
    {"DesignPage", "IDS_107"},          {"TechnicalPage", "IDS_109"},      {"ColorwayPage", "IDS_110"},
    {"SimulationPage", "IDS_111"},      {"Finishingpage", "IDS_112"},      {"ExtraPage", "IDS_117"},
    {"WindowPage", "IDS_118"},
};

}  // namespace

// The span points into a constant array, so it stays valid for the whole run.
std::span<const TUnicodeCaption> UnicodeRibbonCaptions() { return UnicodeCaptionRows; }
