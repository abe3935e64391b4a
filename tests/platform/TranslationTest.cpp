/*
 * Loads small tab-separated tables into the one shared translation store and checks text lookup,
 * then the messages and answers of a scripted interface. Language numbers count the columns after
 * the key, from 1 for FRENCH. The store outlives a test, so the second one sets the language back
 * to 1 and clears it.
 */
#include <gtest/gtest.h>

#include "platform/Translation.h"
#include "platform/UserInterface.h"

namespace {

TEST(Translation, TextsFallBackToEnglishThenFrench) {
  auto& store = TTranslationStore::Instance();
  store.LoadTable("TestForm",
                  "key\tFRENCH\tENGLISH\tGERMAN\tITALIAN\tSPANISH\tPORTUGUESE\tTURKISH\tSIMPLIFIED CHINESE\n"
                  "IDS_1\tBonjour\tHello\tHallo\n"
                  "IDS_2\tSeulement\n"
                  "IDS_3\tLigne\\tdeux\\nfin\tLine\n");
  EXPECT_EQ(store.Text("TestForm", "IDS_1", 3), "Hallo");
  // Language 7 is TURKISH, a column this row leaves out, so the English text is taken.
  EXPECT_EQ(store.Text("TestForm", "IDS_1", 7), "Hello");
  EXPECT_EQ(store.Text("TestForm", "IDS_2", 8), "Seulement");
  EXPECT_EQ(store.Text("TestForm", "IDS_3", 1), "Ligne\tdeux\nfin");
  EXPECT_EQ(store.Text("TestForm", "IDS_404", 1), "IDS_404");
}

TEST(Translation, ScriptedInterfaceRecordsMessagesAndAnswers) {
  TScopedScriptedUI ui;
  TTranslationStore::Instance().LoadTable("DM", "key\tFRENCH\tENGLISH\nIDS_1124\tNom manquant\tYou must specify a filename\n");
  TTranslationStore::Instance().SetLanguage(2);
  ShowLangMessage("IDS_1124");
  ui.Answers = {TAnswer::Yes};
  EXPECT_EQ(UI().Ask("Save?", TMsgButtons::YesNo), TAnswer::Yes);
  // The one scripted answer is used up, so this question gets No.
  EXPECT_EQ(UI().Ask("Again?", TMsgButtons::YesNo), TAnswer::No);
  ASSERT_EQ(ui.Messages.size(), 1u);
  EXPECT_EQ(ui.Messages[0], "You must specify a filename");
  EXPECT_EQ(ComposeLangText({"IDS_1124", " x"}), "You must specify a filename x");
  TTranslationStore::Instance().SetLanguage(1);
  TTranslationStore::Instance().Clear();
}

}  // namespace
