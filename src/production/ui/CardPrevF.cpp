/*
 * Shows a card picture in a dialog, through an 8-bit copy that holds one palette index per byte.
 * ShowCard builds the copy, turning and complementing it as the machine kind needs, and lends it
 * to the zoom box. The dialog keeps ownership, so the box must let go of a bitmap before it is
 * freed. SetUpCardImage prepares the view and turns mouse positions into hook and pick; it asks
 * for the current picture at each move, so it follows ShowCard when the bitmap is replaced.
 */
#include "production/ui/CardPrevF.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>
#include <array>
#include <cmath>
#include <cstring>

#include "imaging/DibImage.h"
#include "imaging/ZDataBitMap.h"
#include "imaging/zview/ui/ZImageBox.h"
#include "frame/FormTranslator.h"
#include "frame/ui/MainWindow.h"
#include "frame/ui/TranslatedControl.h"

void SetUpCardImage(TZBitmapControl& image, std::function<const TZDataBitMap*()> picture,
                    std::function<void(int hook, int pick)> showPosition) {
  image.SetAlign(alLeftTop);
  image.SetDrawBorder(false);
  image.SetGridScale(4);
  image.SetZoomFilter(sfBox);
  image.OnDMouseMove = [picture = std::move(picture), show = std::move(showPosition)](
                           TZComponent*, TShiftState, double x, double y) {
    const TZDataBitMap* p = picture();
    // The upper bounds are exclusive, which keeps the pick at 1 or more: in a picture 100 rows
    // high, y = 99.5 gives pick 1 and y = 0 gives pick 100.
    if (!p || x < 0 || y < 0 || x >= p->Width() || y >= p->Height()) return;
    show(int(x) + 1, p->Height() - int(y));
  };
}

TCardPreviewForm::TCardPreviewForm(QWidget* parent) : QDialog(parent) {
  setObjectName("CardPreviewForm");
  FollowLanguage(this, "CardPreviewForm", "Caption", "Aperçu du carton", "windowTitle");
  auto* top = new QVBoxLayout(this);
  box_ = new TZImageBox(this);
  box_->setObjectName("ZImageBox1");
  top->addWidget(box_, 1);
  label_ = new QLabel(this);
  label_->setObjectName("HookWeftLabel");
  top->addWidget(label_);
  auto* buttons = new QDialogButtonBox(this);
  QPushButton* ok = buttons->addButton("OK", QDialogButtonBox::AcceptRole);
  ok->setObjectName("OKBtn");
  FollowLanguage(ok, "MessageForm", "OK", "OK");
  QPushButton* cancel = buttons->addButton("Annuler", QDialogButtonBox::RejectRole);
  cancel->setObjectName("CancelBtn");
  FollowLanguage(cancel, "MessageForm", "Cancel", "Annuler");
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  top->addWidget(buttons);
  SetUpCardImage(box_->Image(), [this] { return preview_.get(); }, [this](int hook, int pick) {
    const std::string text = FormText("CardPreviewForm", "IDS_3", "Hook :") + std::to_string(hook) +
                             FormText("CardPreviewForm", "IDS_4", "  Weft : ") + std::to_string(pick);
    label_->setText(QString::fromStdString(text));
    if (MainForm) MainForm->SetStatusText(1, text);
  });
  resize(800, 600);
}

// The box is a child widget, deleted by the base class after preview_ has already been freed, so
// it must drop the bitmap first.
TCardPreviewForm::~TCardPreviewForm() { box_->SetBitmap(nullptr); }

void TCardPreviewForm::ShowCard(const TDibImage& picture, const std::string& kind) {
  // Detached before the reset for the same reason. An empty picture then returns early and leaves
  // the view blank.
  box_->SetBitmap(nullptr);
  preview_.reset();
  const int w = picture.GetWidth(), h = picture.GetHeight();
  if (w < 1 || h < 1) return;
  const bool mirror = kind != "BMP";
  // Complementing works on whole bytes, so a card narrower than 8 hooks stays.
  const bool complement = (kind == "Bonas" || kind == "JC5" || kind == "ACTROM") && w >= 8;
  const bool oneBit = picture.GetBitCount() == 1;
  TPalArray palette(oneBit ? 2 : 256);
  for (std::size_t i = 0; i < palette.size(); ++i) {
    const std::uint32_t c = picture.PaletteColor(std::uint32_t(i));
    palette[i] = {std::uint8_t(c), std::uint8_t(c >> 8), std::uint8_t(c >> 16), 0};
  }
  preview_ = std::make_unique<TZDataBitMap>();
  preview_->AllocateInMemory(w, h, pf8bit, true, palette);
  // A 1-bit card's eight pixels of a byte at once, through a table of their values.
  const std::uint8_t flip = complement ? (oneBit ? 1 : 255) : 0;
  std::array<std::array<std::uint8_t, 8>, 256> spread{};
  // The highest bit is the leftmost pixel: 0xA0 spreads to 1,0,1,0,0,0,0,0, or to 0,1,0,1,1,1,1,1
  // when complemented.
  for (int b = 0; b < 256; ++b)
    for (int i = 0; i < 8; ++i) spread[std::size_t(b)][std::size_t(i)] = std::uint8_t(((b >> (7 - i)) & 1) ^ flip);
  for (int y = 0; y < h; ++y) {
    const std::uint8_t* row = picture.GetScanLine(mirror ? h - 1 - y : y);
    std::uint8_t* out = preview_->Row0() + std::ptrdiff_t(y) * preview_->Stride();
    int x = 0;
    if (oneBit) {
      for (; x + 8 <= w; x += 8) std::memcpy(out + x, spread[row[x >> 3]].data(), 8);
      // The last pixels go one by one so that nothing is written past the width: with w = 20, two
      // whole bytes are copied and pixels 16 to 19 come from byte 2.
      for (; x < w; ++x) out[x] = spread[row[x >> 3]][std::size_t(x & 7)];
    } else {
      for (; x < w; ++x) out[x] = std::uint8_t(row[x] ^ flip);
    }
  }
  // Handed over once all rows are filled, so the box does not get a half-built picture.
  box_->SetBitmap(preview_.get());
  box_->Image().SetZoom(2);
  box_->UpdateRect(true);
}

void TCardPreviewForm::showEvent(QShowEvent* e) {
  // Scrolling is done here and not in ShowCard, so the view returns to the bottom each time the
  // dialog is shown.
  QDialog::showEvent(e);
  // The first picks are at the bottom.
  box_->verticalScrollBar()->setValue(box_->verticalScrollBar()->maximum());
}
