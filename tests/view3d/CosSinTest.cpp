/*
 * Checks degree lookups in TCosSin once both tables have been filled.
 */
#include "view3d/CosSin.h"

#include <gtest/gtest.h>

TEST(CosSin, TablesCoverMinus360To360InSinglePrecision) {
  TCosSin t;
  t.InitCos();
  t.InitSin();
  EXPECT_EQ(t.Cos(0), 1.0f);
  EXPECT_EQ(t.Sin(90), 1.0f);
  EXPECT_EQ(t.Sin(-90), -1.0f);
  EXPECT_EQ(t.Cos(360), 1.0f);
  EXPECT_EQ(t.Cos(-360), 1.0f);
  EXPECT_FLOAT_EQ(t.Sin(30), 0.5f);
  EXPECT_FLOAT_EQ(t.Cos(-120), -0.5f);
  EXPECT_NEAR(t.Cos(90), 0.0f, 1e-7f);
  // Both ends are included: 360 + 1 + 360 entries.
  EXPECT_EQ(t.SinTable.size(), 721u);
}
