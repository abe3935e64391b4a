/*
 * Checks a three-input lookup grid whose nodes each hold three floats: how it is read from a
 * stream, how it interpolates, and that its pixel routine matches single lookups. A stream holds
 * three size bytes and then the nodes, as bytes or as Singles depending on the version. Load
 * writes such a stream from a function of the node indices and reads it back, so a test knows
 * every node's value in advance.
 */
#include "colour/InterpLinearTriplet.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <limits>
#include <vector>

#include "ProfileFixture.h"
#include "colour/CMProfile.h"

namespace {

TInterpLinearTriplet Load(const TGridLayout& grid, int version) {
  TBinaryWriter w;
  WriteGrid(w, grid, version >= 6);
  TInterpLinearTriplet g;
  TBinaryReader r(w.Bytes());
  g.LoadFromStream(r, version);
  // Reading must use up exactly what was written; bytes left over would mean that writer and
  // reader disagree on the node format.
  EXPECT_TRUE(r.AtEnd());
  return g;
}

}  // namespace

TEST(InterpLinearTriplet, NodesAreStoredFirstInputSlowest) {
  TGridLayout grid{2, 3, 4, [](int i, int j, int k) { return std::array<float, 3>{float(i), float(j), float(k)}; }};
  const TInterpLinearTriplet g = Load(grid, 5);
  EXPECT_EQ(g.NodeCount, 24);
  EXPECT_EQ(g.SizeY, 3);
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 4; ++k) {
        // In the 2 x 3 x 4 grid the last node (1, 2, 3) sits at (1 * 3 + 2) * 4 + 3 = 23. Three
        // different sizes make a mixed-up axis show.
        const TSingleTriplet& n = g.Nodes[static_cast<std::size_t>((i * 3 + j) * 4 + k)];
        EXPECT_EQ(n, (TSingleTriplet{float(i), float(j), float(k)}));
      }
}

TEST(InterpLinearTriplet, ByteNodesUpToVersionFiveSingleNodesFromSix) {
  const TBytes byteGrid = {1, 1, 1, 10, 20, 30};
  const TBytes singleGrid = {1, 1, 1, 0x00, 0x00, 0x20, 0x41, 0x00, 0x00, 0xA0, 0x41, 0x00, 0x00, 0xF4, 0xC1};
  struct {
    const TBytes* bytes;
    int version;
    TSingleTriplet node;
  } cases[] = {{&byteGrid, 0, {10, 20, 30}}, {&byteGrid, 5, {10, 20, 30}}, {&singleGrid, 6, {10, 20, -30.5f}},
               {&singleGrid, 7, {10, 20, -30.5f}}, {&singleGrid, 9, {10, 20, -30.5f}}};
  for (const auto& c : cases) {
    TInterpLinearTriplet g;
    TBinaryReader r(*c.bytes);
    g.LoadFromStream(r, c.version);
    // A node takes 3 bytes in one form and 12 in the other, so choosing the wrong form would leave
    // bytes over or run out of them.
    EXPECT_TRUE(r.AtEnd()) << c.version;
    ASSERT_EQ(g.Nodes.size(), 1u);
    EXPECT_EQ(g.Nodes[0], c.node) << c.version;
  }
}

TEST(InterpLinearTriplet, InterpolatesOnTheCellOfEachInput) {
  // Size 2: inputs 0 and 255 land on the nodes, 128 at 128/255 between them.
  const TInterpLinearTriplet two = Load({2, 2, 2, [](int i, int j, int k) {
                                           return std::array<float, 3>{100.0f * i, 10.0f * j + 5, 200.0f - 100.0f * k};
                                         }},
                                        6);
  TSingleTriplet o;
  two.Interpolate(0, 0, 0, o);
  EXPECT_EQ(o, (TSingleTriplet{0, 5, 200}));
  // Input 255 lands exactly on the last node, which must work without a further node to
  // interpolate towards.
  two.Interpolate(255, 255, 255, o);
  EXPECT_EQ(o, (TSingleTriplet{100, 15, 100}));
  two.Interpolate(128, 128, 128, o);
  // The fraction is 128 / 255 = 0.50196, so X is 50.196 on the way from 0 to 100. Z falls by the
  // same amount from 200.
  EXPECT_NEAR(o.X, 50.196f, 1e-3);
  EXPECT_NEAR(o.Y, 5 + 5.0196f, 1e-3);
  EXPECT_NEAR(o.Z, 200 - 50.196f, 1e-3);

  // Size 17: input 240 gives p = 15.058..., between nodes 15 and 16; 255 is node 16.
  const TInterpLinearTriplet g17 =
      Load({17, 1, 1, [](int i, int, int) { return std::array<float, 3>{float(i * i), 0, 0}; }}, 6);
  g17.Interpolate(240, 0, 0, o);
  const float p = 16.0f * (240.0f / 255.0f);
  // Squares as node values make a wrong cell visible, since their spacing differs from cell to
  // cell. Here 225 + 0.0588 * 31 is about 226.82.
  EXPECT_FLOAT_EQ(o.X, 225.0f + (p - 15.0f) * (256.0f - 225.0f));
  g17.Interpolate(255, 77, 200, o);
  EXPECT_EQ(o.X, 256.0f);

  // Size 1 on an axis: every input there uses node 0.
  const TInterpLinearTriplet flat =
      Load({1, 2, 1, [](int, int j, int) { return std::array<float, 3>{7, float(j * 255), 0}; }}, 6);
  for (int v : {0, 1, 128, 254, 255}) {
    flat.Interpolate(static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v), o);
    EXPECT_EQ(o.X, 7.0f);
    // The two nodes on this axis hold 0 and 255, so the interpolation returns the input value
    // itself.
    EXPECT_NEAR(o.Y, float(v), 1e-4);
  }
}

TEST(InterpLinearTriplet, RefusesSizeZeroAndGridsCutShortAndKeepsItsNodes) {
  TInterpLinearTriplet g = Load({2, 2, 2, {}}, 6);
  const TBytes cases[] = {
      {0, 2, 2},                      // size 0
      {2, 2, 2, 1, 2, 3},             // 8 byte nodes wanted, one given
      {255, 255, 255, 0, 0, 0, 0},    // far past the end
      {1, 1},                         // sizes cut short
  };
  for (const auto& bytes : cases) {
    TBinaryReader r(bytes);
    // Version 5 means byte nodes, so 2 x 2 x 2 needs 24 bytes after the sizes, and 255 in each
    // size over 49 million. A refused load leaves the count of the grid loaded before.
    EXPECT_THROW(g.LoadFromStream(r, 5), EStreamError);
    EXPECT_EQ(g.NodeCount, 8);
  }
  const TBytes shortSingle = {1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0};  // 11 of 12 Single bytes
  TBinaryReader r(shortSingle);
  EXPECT_THROW(g.LoadFromStream(r, 6), EStreamError);
}

TEST(InterpLinearTriplet, PixelsInFourLanesGiveTheBytesOfOneAtATime) {
  // Nodes well outside 0..255, on the rounding's edges, and not numbers.
  TInterpLinearTriplet g;
  g.SetSize(5, 9, 17);
  const float specials[] = {0.5f, 0.50001f, 254.5f, 255.0f, 255.5f, -0.0f, 1e9f, -1e9f,
                            std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()};
  std::uint32_t x = 3;
  for (std::size_t i = 0; i < g.Nodes.size(); ++i) {
    // A fixed seed gives the same nodes on each run. The top 10 bits are 0 to 1023, which makes
    // values from -120 to 289.2, so clamping is needed at both ends. The unsigned product wraps by
    // definition.
    auto next = [&] { return float(int((x = x * 1664525u + 1013904223u) >> 22) - 300) / 2.5f; };
    g.Nodes[i] = {next(), next(), next()};
    if (i % 41 == 0) g.Nodes[i].Y = specials[(i / 41) % std::size(specials)];
  }
  std::vector<std::uint32_t> pixels;
  // Steps of 37 give 453439 pixels, three more than a multiple of four, so the end that does not
  // fill four lanes is tested too. The top byte gets varied bits because it must come through
  // unchanged.
  for (std::uint32_t v = 0; v < (1u << 24); v += 37) pixels.push_back(v | (v * 2654435761u & 0xFF000000u));
  std::vector<std::uint32_t> expected(pixels.size());
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    const std::uint32_t v = pixels[i];
    TSingleTriplet o;
    // The lowest byte is the first input, but on output X goes to bits 16 to 23 and Z to the
    // lowest byte, so the order of the channels reverses.
    g.Interpolate(std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16), o);
    expected[i] = (v & 0xFF000000u) | (std::uint32_t{ClampToByte(o.X)} << 16) | (std::uint32_t{ClampToByte(o.Y)} << 8) |
                  ClampToByte(o.Z);
  }
  // Overwrites the pixels in place, so the expected values had to be worked out first.
  g.InterpolatePixels(pixels.data(), pixels.size());
  EXPECT_EQ(pixels, expected);
}
