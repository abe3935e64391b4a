/*
 * Pins the message box texts in nine language tables, along with the button names, the modal
 * results and the choice of default and cancel button. The expected texts sit in one array, a row
 * for each title or button and a column for each table, and the first test walks it by casting
 * plain indexes to the enum types.
 */
#include <gtest/gtest.h>

#include <array>

#include "frame/MessageTables.h"

namespace {

using Row = std::array<const char*, 9>;

// Titles (warning, error, information, confirmation), then the eleven
// buttons, tables 0..8.
const Row Expected[15] = {
    {"Warning", "Предупреждение", "Aviso", "Uyarı", "Warnung", "Waarschuwing", "Avertissement", "Προσοχή!", "Precaución"},
    {"Error", "Ошибка", "Erro", "Hata", "Fehler", "Fout", "Erreur", "Λάθος", "Error"},
    {"Information", "Информация", "Informação", "Bilgi", "Information", "Informatie", "Information", "Πληροφορία", "Información"},
    {"Confirm", "Подтверждение", "Confirmação", "Doğrulama", "Bestätigung", "Bevestiging", "Confirmation", "Επιβεβαίωση", "Confirmación"},
    {"Yes", "Да", "Sim", "Evet", "Ja", "Ja", "Oui", "Ναί", "Si"},
    {"No", "Нет", "Não", "Hayır", "Nein", "Nee", "Non", "Όχι", "No"},
    {"OK", "OK", "OK", "TAMAM", "OK", "OK", "OK", "Εντάξει", "OK"},
    {"Cancel", "Отмена", "Cancela", "Vazgeç", "Abbrechen", "Annuleren", "Annuler", "Άκυρο", "Cancelar"},
    {"Abort", "Стоп", "Aborta", "Durdur", "Abbrechen", "Afbreken", "Abandonner", "Άκύρωση", "Abortar"},
    {"Retry", "Повтор", "Tenta Novamente", "Tekrar", "Wiederholen", "Herhalen", "Réessayer", "Προσπάθεια", "Reintentar"},
    {"Ignore", "Пропустить", "Ignora", "İptal", "Ignorieren", "Negeren", "Ignorer", "Αγνώηση", "Ignorar"},
    {"All", "Все", "Tudo", "Hepsi", "Alle", "Alles", "Tout", "Όλα", "Todo"},
    {"No to all", "Нет для всех", "Não para Tudo", "Hepsine hayır", "Nein zu allen", "Nee op alles", "Non pour tous", "Όχι σε όλα", "No a todo"},
    {"Yes to all", "Да для всех", "Sim para Tudo", "Hepsine evet", "Ja zu allen", "Ja op alles", "Oui pour tous", "Ναί σε όλα", "Si a todo"},
    {"Help", "Справка", "Ajuda", "Yardım", "Hilfe", "?", "Aide", "Βοήθεια", "Ayuda"},
};

// The casts tie the order of the enumerators to the order of the rows: button b is looked up in
// row 4 + b, so Yes (0) is row 4 and Help (10) is row 14. Reordering either side alone breaks the
// match.
TEST(MessageTables, NineTablesOfTitlesAndButtonCaptions) {
  for (int lang = 0; lang < 9; ++lang) {
    for (int t = 0; t < 4; ++t)
      EXPECT_EQ(MessageTitle(TMsgDlgType(t), lang), Expected[t][lang]) << "title " << t << " table " << lang;
    for (int b = 0; b < 11; ++b)
      EXPECT_EQ(ButtonCaption(TMsgDlgBtn(b), lang), Expected[4 + b][lang]) << "button " << b << " table " << lang;
    // Custom has no title in any of the tables, so it must give an empty text.
    EXPECT_EQ(MessageTitle(TMsgDlgType::Custom, lang), "");
  }
}

TEST(MessageTables, LanguageOutsideTheTablesUsesTableZero) {
  // 9 is the first index past the last table, and -1 the one just before the first.
  for (int lang : {-1, 9, 100}) {
    EXPECT_EQ(MessageTableIndex(lang), 0);
    EXPECT_EQ(MessageTitle(TMsgDlgType::Confirmation, lang), "Confirm");
    EXPECT_EQ(ButtonCaption(TMsgDlgBtn::NoToAll, lang), "No to all");
  }
}

TEST(MessageTables, NamesAndModalResults) {
  const struct {
    TMsgDlgBtn b;
    const char* name;
    // The results do not follow the order of the enumerators: OK comes third but gives 1, and Help
    // gives 0, so they cannot be computed from the enum value.
    int result;
  } rows[] = {{TMsgDlgBtn::Yes, "Yes", 6},        {TMsgDlgBtn::No, "No", 7},          {TMsgDlgBtn::OK, "OK", 1},
              {TMsgDlgBtn::Cancel, "Cancel", 2},  {TMsgDlgBtn::Abort, "Abort", 3},    {TMsgDlgBtn::Retry, "Retry", 4},
              {TMsgDlgBtn::Ignore, "Ignore", 5},  {TMsgDlgBtn::All, "All", 8},        {TMsgDlgBtn::NoToAll, "NoToAll", 9},
              {TMsgDlgBtn::YesToAll, "YesToAll", 10}, {TMsgDlgBtn::Help, "Help", 0}};
  for (const auto& r : rows) {
    EXPECT_EQ(ButtonName(r.b), r.name);
    EXPECT_EQ(ButtonModalResult(r.b), r.result) << r.name;
  }
}

TEST(MessageTables, DefaultAndCancelButtons) {
  using B = TMsgDlgBtn;
  const struct {
    TMsgDlgButtons set;
    // Plain ints, so that -1 can stand for no such button. In these sets Cancel is preferred as
    // the cancel button, then No, then a lone OK; Abort, Retry and Ignore together have none,
    // though Retry is their default.
    int def, cancel;
  } rows[] = {
      {{B::Yes, B::No}, int(B::Yes), int(B::No)},
      {{B::OK}, int(B::OK), int(B::OK)},
      {{B::OK, B::Cancel}, int(B::OK), int(B::Cancel)},
      {{B::Yes, B::No, B::Cancel}, int(B::Yes), int(B::Cancel)},
      {{B::Abort, B::Retry, B::Ignore}, int(B::Retry), -1},
      {{B::Help}, -1, -1},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(DefaultButtonOf(r.set), r.def);
    EXPECT_EQ(CancelButtonOf(r.set), r.cancel);
  }
}

}  // namespace
