// Tables 0..8: English, Russian, Portuguese, Turkish, German, Dutch, French,
// Greek, Spanish, held here as UTF-8 so that every table shows whatever the
// system's code page.
#include "frame/MessageTables.h"

#include <array>

namespace {

using Row = std::array<std::string_view, MessageLanguageCount>;

// Rows follow TMsgDlgType and columns follow the table numbers, so neither may be reordered alone.
// Custom has no row.
constexpr Row Titles[4] = {
    {"Warning", "Предупреждение", "Aviso", "Uyarı", "Warnung", "Waarschuwing", "Avertissement", "Προσοχή!", "Precaución"},
    {"Error", "Ошибка", "Erro", "Hata", "Fehler", "Fout", "Erreur", "Λάθος", "Error"},
    {"Information", "Информация", "Informação", "Bilgi", "Information", "Informatie", "Information", "Πληροφορία", "Información"},
    {"Confirm", "Подтверждение", "Confirmação", "Doğrulama", "Bestätigung", "Bevestiging", "Confirmation", "Επιβεβαίωση", "Confirmación"},
};

// Rows follow TMsgDlgBtn. A caption does not identify a button: German shows "Abbrechen" for both
// Cancel and Abort.
constexpr Row Captions[MsgDlgBtnCount] = {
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

// These names stay the same in every language, unlike the captions.
constexpr std::string_view Names[MsgDlgBtnCount] = {"Yes", "No", "OK", "Cancel", "Abort", "Retry",
                                                    "Ignore", "All", "NoToAll", "YesToAll", "Help"};
// Paired with the buttons by position, hence unsorted: Yes gives 6, OK gives 1. Help has 0, which
// no other button returns.
constexpr int Results[MsgDlgBtnCount] = {6, 7, 1, 2, 3, 4, 5, 8, 9, 10, 0};

}  // namespace

int MessageTableIndex(int language) { return language >= 0 && language < MessageLanguageCount ? language : 0; }

std::string_view MessageTitle(TMsgDlgType type, int language) {
  // Custom has the value 4 and would index past the four rows of Titles.
  if (type == TMsgDlgType::Custom) return {};
  return Titles[int(type)][std::size_t(MessageTableIndex(language))];
}

std::string_view ButtonCaption(TMsgDlgBtn button, int language) {
  return Captions[int(button)][std::size_t(MessageTableIndex(language))];
}

std::string_view ButtonName(TMsgDlgBtn button) { return Names[int(button)]; }
int ButtonModalResult(TMsgDlgBtn button) { return Results[int(button)]; }

// The keys are not the English titles: Confirmation has the key "Confirmation" but the title
// "Confirm".
std::string_view MessageTitleKey(TMsgDlgType type) {
  switch (type) {
    case TMsgDlgType::Warning: return "Warning";
    case TMsgDlgType::Error: return "Error";
    case TMsgDlgType::Information: return "Information";
    case TMsgDlgType::Confirmation: return "Confirmation";
    case TMsgDlgType::Custom: break;
  }
  return {};
}

int DefaultButtonOf(TMsgDlgButtons buttons) {
  // The order of this list is the priority. Yes has the value 0, so callers must compare the
  // result with -1 and not test it for zero: Yes and No together give 0.
  for (auto b : {TMsgDlgBtn::OK, TMsgDlgBtn::Yes, TMsgDlgBtn::Retry})
    if (buttons.Has(b)) return int(b);
  return -1;
}

int CancelButtonOf(TMsgDlgButtons buttons) {
  // With OK as the sole button, this and DefaultButtonOf both return 2, so one button takes both
  // roles.
  for (auto b : {TMsgDlgBtn::Cancel, TMsgDlgBtn::No, TMsgDlgBtn::OK})
    if (buttons.Has(b)) return int(b);
  return -1;
}

// The program numbers its languages differently from the table columns, so its number must be
// converted here first: French is 1 for the program but column 6, while column 1 is Russian.
int MessageTableForProgramLanguage(int programLanguage) {
  switch (programLanguage) {
    case 1: return 6;  // French
    case 3: return 4;  // German
    case 5: return 8;  // Spanish
    case 6: return 2;  // Portuguese
    case 7: return 3;  // Turkish
    default: return 0; // English, and the languages without a table
  }
}
