// The OK and "Annuler" row at the foot of the small dialogs, in the active
// language: OK is the default button and runs ok, "Annuler" rejects the dialog. Header only, so
// that the dialogs of any module take it without linking the shell.
#pragma once

#include <QDialog>
#include <QHBoxLayout>
#include <QObject>
#include <QPushButton>
#include <QVBoxLayout>
#include <functional>
#include <utility>

#include "frame/ui/TranslatedControl.h"

// The buttons keep the object names their forms give them; returns OK.
inline QPushButton* AddOkCancelRow(QDialog* d, QVBoxLayout* box, std::function<void()> ok, const char* okName = "OKBtn",
                                   const char* cancelName = "CancelBtn") {
  auto* row = new QHBoxLayout;
  auto* okBtn = new QPushButton(d);
  okBtn->setObjectName(okName);
  FollowLanguage(okBtn, "MessageForm", "OK", "OK");
  okBtn->setDefault(true);
  auto* cancel = new QPushButton(d);
  cancel->setObjectName(cancelName);
  FollowLanguage(cancel, "MessageForm", "Cancel", "Annuler");
  row->addStretch();
  row->addWidget(okBtn);
  row->addWidget(cancel);
  box->addLayout(row);
  QObject::connect(okBtn, &QPushButton::clicked, d, [ok = std::move(ok)] { ok(); });
  QObject::connect(cancel, &QPushButton::clicked, d, &QDialog::reject);
  return okBtn;
}
