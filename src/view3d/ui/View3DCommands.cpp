#include "view3d/ui/View3DCommands.h"

#include "view3d/ui/Weave3DView.h"

void AttachView3DCommands(TMainForm&, TDM&) {
  SetWeave3DHostMaker([](QWidget* parent) -> std::unique_ptr<TWeave3DHost> {
    return std::make_unique<TWeave3DView>(parent);
  });
}
