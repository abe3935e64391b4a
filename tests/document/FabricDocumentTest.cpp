#include "document/FabricDocument.h"

#include <gtest/gtest.h>

TEST(FabricDocument, StartsWithTheEmptyFabricValues) {
  TFabricDocument d(1);
  EXPECT_EQ(d.ShaftCount, 4);
  EXPECT_EQ(d.ColourwayCount, 0);
  EXPECT_EQ(d.ReedDents, 2198);
}
