/*
 * Ties the scroll box to a freshly made picture window.
 */
#include "imaging/zview/ui/ZImageBox.h"

TZImageBox::TZImageBox(QWidget* parent) : TZScrollBox(std::make_unique<TZImageWindow>(), parent) {}

TZImageBox::~TZImageBox() = default;
