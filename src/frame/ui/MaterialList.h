// The yarn materials of a list, shown in the program's language while each
// item keeps the name files store (the French one); a name typed by hand is
// kept as typed.
#pragma once

#include <QComboBox>
#include <string>

// Fills (or refills after a language change) the list, sorted as shown, and
// keeps the chosen material.
void FillMaterialList(QComboBox* list);
// Fills the list now and again at every change of language while it lives.
void FollowLanguageInMaterialList(QComboBox* list);
// The stored name of what the list shows.
std::string StoredMaterial(const QComboBox* list);
void ShowStoredMaterial(QComboBox* list, const std::string& stored);
// The name a stored material is shown as in the active language.
QString ShownMaterial(const std::string& stored);
