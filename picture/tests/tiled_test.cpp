// Tiled pictures: the grid, the tile iterator's parts, lazy tiles filled from a colour or from a
// reference, reading and writing across tile borders, exchanging tiles with the reference (undo
// and redo), and tiles shared between copies.

#include "picture/tiled/GSTiledPic.h"

#include "picture/conversion/PictureConversion.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// An RGB 8-bit picture whose pixel (x, y) is (x, y, x + 2 y + seed), each modulo 256.
PIC Pattern(std::int32_t width, std::int32_t height, int seed)
{
    PIC picture;
    EXPECT_EQ(picture.Create(kPicTypeRGB, {width, height}, 0, 0), 0);
    for (std::int32_t y = 0; y < height; ++y) {
        std::uint8_t* row = picture.GetWritableRow(y);
        for (std::int32_t x = 0; x < width; ++x) {
            row[3 * x] = static_cast<std::uint8_t>(x);
            row[3 * x + 1] = static_cast<std::uint8_t>(y);
            row[3 * x + 2] = static_cast<std::uint8_t>(x + 2 * y + seed);
        }
    }
    return picture;
}

std::vector<std::uint8_t> Pixel(const PIC& picture, std::int32_t x, std::int32_t y)
{
    std::int32_t bytes = BytesPerPixelOfType(picture.GetType());
    const std::uint8_t* row = picture.GetRow(y);
    return std::vector<std::uint8_t>(row + x * bytes, row + (x + 1) * bytes);
}

std::vector<std::uint8_t> PatternPixel(std::int32_t x, std::int32_t y, int seed)
{
    return {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y),
            static_cast<std::uint8_t>(x + 2 * y + seed)};
}

// True when every pixel of the rectangle of a equals that of b at the same place.
bool SameRect(const PIC& a, const PIC& b, const GSPixelRect& rect)
{
    for (std::int32_t y = rect.y; y < rect.y + rect.height; ++y) {
        for (std::int32_t x = rect.x; x < rect.x + rect.width; ++x) {
            if (Pixel(a, x, y) != Pixel(b, x, y))
                return false;
        }
    }
    return true;
}

std::int32_t CountTiles(const GSTiledPic& tiled)
{
    std::int32_t count = 0;
    for (std::int32_t row = 0; row < tiled.GetRows(); ++row) {
        for (std::int32_t column = 0; column < tiled.GetColumns(); ++column)
            count += tiled.GetTile(column, row)->HasStore() ? 1 : 0;
    }
    return count;
}

} // namespace

// ---- grid and iterator ---------------------------------------------------------------------------

TEST(TiledPicture, GridCoversThePictureWithEdgeTilesReachingPast)
{
    GSTiledPicPicWithColor tiled(kPicTypeRGB, GSColor::White, {300, 130}, 0);
    EXPECT_EQ(tiled.GetColumns(), 3);
    EXPECT_EQ(tiled.GetRows(), 2);
    EXPECT_EQ(GSTiledPic::GetTileRect(2, 1), (GSPixelRect{256, 128, 128, 128}));
    EXPECT_NE(tiled.GetTile(2, 1), nullptr);
    EXPECT_EQ(tiled.GetTile(3, 0), nullptr);
    EXPECT_EQ(tiled.GetTile(0, -1), nullptr);
    EXPECT_EQ(CountTiles(tiled), 0);

    struct Case
    {
        GSPixelRect rect;
        std::int32_t firstColumn, lastColumn, firstRow, lastRow;
    } cases[] = {
        {{0, 0, 300, 130}, 0, 2, 0, 1},
        {{127, 127, 2, 2}, 0, 1, 0, 1},
        {{-50, -50, 100, 100}, 0, 0, 0, 0},
        {{290, 120, 500, 500}, 2, 2, 0, 1},
        {{300, 0, 10, 10}, -1, -1, -1, -1},
        {{10, 10, 0, 5}, -1, -1, -1, -1},
        {{2147483000, 0, 2000, 10}, -1, -1, -1, -1},
    };
    for (const Case& c : cases) {
        std::int32_t firstColumn, lastColumn, firstRow, lastRow;
        tiled.GetTileRange(c.rect, firstColumn, lastColumn, firstRow, lastRow);
        EXPECT_EQ(firstColumn, c.firstColumn) << c.rect.x;
        if (c.firstColumn >= 0) {
            EXPECT_EQ(lastColumn, c.lastColumn) << c.rect.x;
            EXPECT_EQ(firstRow, c.firstRow) << c.rect.x;
            EXPECT_EQ(lastRow, c.lastRow) << c.rect.x;
        }
    }

    // A negative size is refused and leaves no grid; a zero size is an empty grid.
    EXPECT_EQ(tiled.SetSize({-1, 10}), 1);
    EXPECT_FALSE(tiled.HasTiles());
    EXPECT_EQ(tiled.SetSize({0, 0}), 0);
    EXPECT_EQ(tiled.GetColumns(), 0);
}

TEST(TiledPicture, IteratorHandsOutTheCoveredPartOfEveryTile)
{
    GSTiledPicPicWithColor tiled(kPicTypeGrey, GSColor::White, {300, 300}, 0);
    TileIterator iterator(&tiled);

    struct Part
    {
        GSPixelRect part;
        GSPixelPoint point;
    };
    struct Case
    {
        GSPixelRect rect;
        std::vector<Part> parts;
    } cases[] = {
        {{120, 0, 20, 10}, {{{120, 0, 8, 10}, {120, 0}}, {{0, 0, 12, 10}, {128, 0}}}},
        {{0, 0, 256, 128}, {{{0, 0, 128, 128}, {0, 0}}, {{0, 0, 128, 128}, {128, 0}}}},
        {{100, 120, 200, 20},
         {{{100, 120, 28, 8}, {100, 120}},
          {{0, 120, 128, 8}, {128, 120}},
          {{0, 120, 44, 8}, {256, 120}},
          {{100, 0, 28, 12}, {100, 128}},
          {{0, 0, 128, 12}, {128, 128}},
          {{0, 0, 44, 12}, {256, 128}}}},
        // Clipped to the picture first.
        {{-10, 290, 20, 50}, {{{0, 34, 10, 10}, {0, 290}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rect.x);
        iterator.Start(c.rect);
        EXPECT_EQ(iterator.GetCount(), static_cast<std::int32_t>(c.parts.size()));
        for (const Part& expected : c.parts) {
            GSPixelRect part{};
            GSPixelPoint point{};
            PIC* tile = iterator.Next(false, part, &point);
            EXPECT_NE(tile, nullptr);
            EXPECT_TRUE(tile->IsEmpty());
            EXPECT_EQ(part, expected.part);
            EXPECT_EQ(point, expected.point);
        }
        EXPECT_TRUE(iterator.IsFinished());
        EXPECT_EQ(iterator.GetCount(), 0);
        GSPixelRect part{};
        EXPECT_EQ(iterator.Next(false, part, nullptr), nullptr);
    }
    EXPECT_EQ(CountTiles(tiled), 0);

    // With create set the tiles are made as they are handed out.
    iterator.Start({120, 0, 20, 10});
    GSPixelRect part{};
    PIC* tile = iterator.Next(true, part, nullptr);
    ASSERT_NE(tile, nullptr);
    EXPECT_TRUE(tile->HasStore());
    EXPECT_EQ(tile->GetSize(), (GSPixelPoint{128, 128}));
    EXPECT_EQ(CountTiles(tiled), 1);

    iterator.Start({400, 0, 10, 10});
    EXPECT_TRUE(iterator.IsFinished());
    EXPECT_EQ(iterator.GetCount(), 0);
}

// ---- tiles filled with a colour -----------------------------------------------------------------

TEST(TiledPicture, UntouchedAreaReadsAsTheColourAndCreatesItsTiles)
{
    GSColor red(GSColor::kRGB, 255, 0, 0, 255, 0);
    GSTiledPicPicWithColor tiled(kPicTypeRGB, red, {300, 130}, 0);
    PIC out;
    ASSERT_EQ(out.Create(kPicTypeRGB, {40, 20}, 0, 1), 0);
    ASSERT_EQ(tiled.ReadRect({110, 120, 40, 20}, out, {0, 0}), 0);
    EXPECT_EQ(CountTiles(tiled), 4);
    // The tiles of the last row reach past the picture's edge (to y 255): all 20 rows are read.
    for (std::int32_t y = 0; y < 20; ++y) {
        for (std::int32_t x = 0; x < 40; ++x)
            ASSERT_EQ(Pixel(out, x, y), (std::vector<std::uint8_t>{255, 0, 0})) << x << "," << y;
    }
    // Left of the picture nothing is read: the part cut off moves the destination instead.
    PIC edge;
    ASSERT_EQ(edge.Create(kPicTypeRGB, {10, 2}, 0, 1), 0);
    ASSERT_EQ(tiled.ReadRect({-5, 0, 10, 2}, edge, {0, 0}), 0);
    EXPECT_EQ(Pixel(edge, 4, 1), (std::vector<std::uint8_t>{255, 255, 255}));
    EXPECT_EQ(Pixel(edge, 5, 1), (std::vector<std::uint8_t>{255, 0, 0}));
    EXPECT_EQ(tiled.GetMemorySize(),
              40 + tiled.GetTile(0, 0)->GetMemorySize() + tiled.GetTile(1, 0)->GetMemorySize() +
                  tiled.GetTile(0, 1)->GetMemorySize() + tiled.GetTile(1, 1)->GetMemorySize());

    // A new colour applies to new tiles only.
    tiled.SetColor(GSColor::White);
    ASSERT_EQ(tiled.EnsureTiles({260, 0, 10, 10}), 0);
    EXPECT_EQ(Pixel(*tiled.GetTile(2, 0), 0, 0), (std::vector<std::uint8_t>{255, 255, 255}));
    EXPECT_EQ(Pixel(*tiled.GetTile(0, 0), 0, 0), (std::vector<std::uint8_t>{255, 0, 0}));
    // ExchangeTiles resets every tile to the colour.
    ASSERT_EQ(tiled.ExchangeTiles(), 0);
    EXPECT_EQ(Pixel(*tiled.GetTile(0, 0), 5, 5), (std::vector<std::uint8_t>{255, 255, 255}));
}

TEST(TiledPicture, OpaqueBlackTilesStartWithZeroSamplesWhereZeroIsBlack)
{
    GSTiledPicPicWithColor rgb(kPicTypeRGB, GSColor::Black, {10, 10}, 0);
    ASSERT_EQ(rgb.EnsureTiles({0, 0, 1, 1}), 0);
    const PIC& tile = *rgb.GetTile(0, 0);
    for (std::int32_t y = 0; y < 128; ++y) {
        const std::uint8_t* row = tile.GetRow(y);
        for (std::int32_t i = 0; i < 3 * 128; ++i)
            ASSERT_EQ(row[i], 0) << i << "," << y;
    }
    GSTiledPicPicWithColor grey16(kPicTypeGrey | kPicDepth16, GSColor::Black, {10, 10}, 0);
    ASSERT_EQ(grey16.EnsureTiles({0, 0, 1, 1}), 0);
    EXPECT_EQ(Pixel(*grey16.GetTile(0, 0), 127, 127), (std::vector<std::uint8_t>{0, 0}));

    // In CMYK a sample of 0 is no ink: black must be laid down as a colour, not as level 0.
    GSTiledPicPicWithColor cmyk(kPicTypeCMYK, GSColor::Black, {10, 10}, 0);
    ASSERT_EQ(cmyk.EnsureTiles({0, 0, 1, 1}), 0);
    std::vector<std::uint8_t> ink = Pixel(*cmyk.GetTile(0, 0), 3, 3);
    EXPECT_NE(ink, (std::vector<std::uint8_t>{0, 0, 0, 0}));
    PIC filled;
    ASSERT_EQ(filled.Create(kPicTypeCMYK, {1, 1}, 0, 0), 0);
    ASSERT_EQ(filled.FillWithColor(GSColor::Black), 0);
    EXPECT_EQ(ink, Pixel(filled, 0, 0));
}

// ---- reading and writing across tiles --------------------------------------------------------------

TEST(TiledPicture, WriteAndReadAcrossTileBorders)
{
    GSTiledPicPicWithColor tiled(kPicTypeRGB, GSColor::White, {400, 300}, 0);
    PIC source = Pattern(150, 140, 7);
    // Source (10, 20, 130, 110) goes to (100, 100): it touches tiles (0..1, 0..1).
    ASSERT_EQ(tiled.WriteRect(source, {10, 20, 130, 110}, {100, 100, 130, 110}), 0);
    EXPECT_EQ(CountTiles(tiled), 4);
    EXPECT_EQ(Pixel(*tiled.GetTile(0, 0), 100, 100), PatternPixel(10, 20, 7));
    EXPECT_EQ(Pixel(*tiled.GetTile(1, 1), 0, 0), PatternPixel(10 + 28, 20 + 28, 7));
    EXPECT_EQ(Pixel(*tiled.GetTile(1, 1), 101, 81), PatternPixel(139, 129, 7));
    EXPECT_EQ(Pixel(*tiled.GetTile(1, 1), 102, 82), (std::vector<std::uint8_t>{255, 255, 255}));
    EXPECT_EQ(Pixel(*tiled.GetTile(0, 0), 99, 100), (std::vector<std::uint8_t>{255, 255, 255}));

    // Read back the written area and a margin around it.
    PIC out;
    ASSERT_EQ(out.Create(kPicTypeRGB, {140, 120}, 0, 0), 0);
    ASSERT_EQ(tiled.ReadRect({95, 95, 140, 120}, out, {0, 0}), 0);
    for (std::int32_t y = 0; y < 120; ++y) {
        for (std::int32_t x = 0; x < 140; ++x) {
            bool inside = x >= 5 && x < 135 && y >= 5 && y < 115;
            std::vector<std::uint8_t> expected =
                inside ? PatternPixel(x - 5 + 10, y - 5 + 20, 7) : std::vector<std::uint8_t>{255, 255, 255};
            ASSERT_EQ(Pixel(out, x, y), expected) << x << "," << y;
        }
    }

    // Reading into a destination point: the rectangle lands there.
    PIC shifted;
    ASSERT_EQ(shifted.Create(kPicTypeRGB, {20, 20}, 0, 1), 0);
    ASSERT_EQ(tiled.ReadRect({120, 120, 16, 16}, shifted, {4, 4}), 0);
    EXPECT_EQ(Pixel(shifted, 4, 4), PatternPixel(30, 40, 7));
    EXPECT_EQ(Pixel(shifted, 19, 19), PatternPixel(45, 55, 7));
    EXPECT_EQ(Pixel(shifted, 3, 3), (std::vector<std::uint8_t>{255, 255, 255}));

    // Rectangles outside the picture do nothing.
    EXPECT_EQ(tiled.WriteRect(source, {0, 0, 10, 10}, {500, 0, 10, 10}), 0);
    EXPECT_EQ(tiled.ReadRect({-20, -20, 10, 10}, out, {0, 0}), 0);
    EXPECT_EQ(CountTiles(tiled), 4);
}

// ---- tiles saved from a reference ---------------------------------------------------------------------

TEST(TiledPicture, ExchangeTilesTwiceRestoresReferenceAndTiles)
{
    PIC reference = Pattern(300, 130, 1);
    GSTiledPicWithReference saved(&reference);
    EXPECT_EQ(saved.GetType(), kPicTypeRGB);
    EXPECT_EQ(saved.GetColumns(), 3);
    EXPECT_EQ(saved.GetRows(), 2);

    // Save the area an operation will change, including the edge tile (2, 1).
    GSPixelRect area{100, 60, 200, 70};
    ASSERT_EQ(saved.EnsureTiles(area), 0);
    EXPECT_EQ(CountTiles(saved), 6);
    EXPECT_EQ(Pixel(*saved.GetTile(2, 1), 43, 1), PatternPixel(299, 129, 1));

    // The operation changes the reference.
    PIC before = Pattern(300, 130, 1);
    PIC changed = Pattern(300, 130, 99);
    ASSERT_EQ(ConvertPICRect(changed, &area, reference, &area, 0, nullptr), 0);
    PIC after;
    ASSERT_EQ(after.CopyFrom(reference), 0);

    // Undo: the saved pixels go back into the reference, the changed ones into the tiles.
    ASSERT_EQ(saved.ExchangeTiles(), 0);
    EXPECT_TRUE(SameRect(reference, before, {0, 0, 300, 130}));
    EXPECT_EQ(Pixel(*saved.GetTile(1, 0), 0, 60), PatternPixel(128, 60, 99));
    // Redo, then undo again.
    ASSERT_EQ(saved.ExchangeTiles(), 0);
    EXPECT_TRUE(SameRect(reference, after, {0, 0, 300, 130}));
    EXPECT_EQ(Pixel(*saved.GetTile(1, 0), 0, 60), PatternPixel(128, 60, 1));
    ASSERT_EQ(saved.ExchangeTiles(), 0);
    EXPECT_TRUE(SameRect(reference, before, {0, 0, 300, 130}));
}

TEST(TiledPicture, RestoreRectPutsSavedPixelsBack)
{
    PIC reference = Pattern(200, 200, 3);
    GSTiledPicWithReference saved(&reference);
    ASSERT_EQ(saved.EnsureTiles({50, 50, 100, 100}), 0);
    PIC other = Pattern(200, 200, 50);
    ASSERT_EQ(ConvertPICRect(other, nullptr, reference, nullptr, 0, nullptr), 0);
    ASSERT_EQ(saved.RestoreRect({60, 70, 80, 60}), 0);
    PIC original = Pattern(200, 200, 3);
    EXPECT_TRUE(SameRect(reference, original, {60, 70, 80, 60}));
    EXPECT_EQ(Pixel(reference, 59, 70), PatternPixel(59, 70, 50));
    EXPECT_EQ(Pixel(reference, 140, 129), PatternPixel(140, 129, 50));

    // Without a reference there is nothing to restore into; the tiles are dropped.
    EXPECT_EQ(saved.SetReference(nullptr), 0);
    EXPECT_FALSE(saved.HasTiles());
    EXPECT_EQ(saved.RestoreRect({0, 0, 10, 10}), 1);
}

// ---- sharing tiles ---------------------------------------------------------------------------------

TEST(TiledPicture, CopiesShareTileStoresCopyOnWrite)
{
    PIC reference = Pattern(256, 256, 5);
    GSTiledPicWithReference first(&reference);
    ASSERT_EQ(first.EnsureTiles({0, 0, 10, 10}), 0);

    GSTiledPicWithReference copy(first);
    EXPECT_EQ(copy.GetReference(), &reference);
    EXPECT_EQ(copy.GetSystemBitmapTiles(), 0);
    EXPECT_EQ(copy.GetTile(0, 0)->GetStore(), first.GetTile(0, 0)->GetStore());
    EXPECT_TRUE(copy.GetTile(1, 1)->IsEmpty());

    // Writing into the copy leaves the first one's tile alone.
    PIC black;
    ASSERT_EQ(black.Create(kPicTypeRGB, {4, 4}, 0, 0), 0);
    ASSERT_EQ(black.FillWithLevel(0), 0);
    ASSERT_EQ(copy.WriteRect(black, {0, 0, 4, 4}, {0, 0, 4, 4}), 0);
    EXPECT_NE(copy.GetTile(0, 0)->GetStore(), first.GetTile(0, 0)->GetStore());
    EXPECT_EQ(Pixel(*copy.GetTile(0, 0), 1, 1), (std::vector<std::uint8_t>{0, 0, 0}));
    EXPECT_EQ(Pixel(*first.GetTile(0, 0), 1, 1), PatternPixel(1, 1, 5));

    // AdoptMissingTiles fills only the gaps.
    ASSERT_EQ(first.EnsureTiles({200, 200, 10, 10}), 0);
    copy.AdoptMissingTiles(first);
    EXPECT_EQ(copy.GetTile(1, 1)->GetStore(), first.GetTile(1, 1)->GetStore());
    EXPECT_NE(copy.GetTile(0, 0)->GetStore(), first.GetTile(0, 0)->GetStore());

    // Assign takes the other's tiles, empty ones included.
    GSTiledPicWithReference assigned(nullptr);
    ASSERT_EQ(assigned.Assign(first), 0);
    EXPECT_EQ(assigned.GetColumns(), 2);
    EXPECT_EQ(assigned.GetTile(0, 0)->GetStore(), first.GetTile(0, 0)->GetStore());
    EXPECT_TRUE(assigned.GetTile(1, 0)->IsEmpty());

    // A coloured picture's copy and Assign share the same way.
    GSTiledPicPicWithColor coloured(kPicTypeGrey, GSColor::White, {300, 10}, 0);
    ASSERT_EQ(coloured.EnsureTiles({0, 0, 300, 10}), 0);
    GSTiledPicPicWithColor colouredCopy(coloured);
    EXPECT_EQ(colouredCopy.GetType(), kPicTypeGrey);
    EXPECT_EQ(colouredCopy.GetTile(2, 0)->GetStore(), coloured.GetTile(2, 0)->GetStore());
    GSTiledPicPicWithColor other(kPicTypeRGB, GSColor::Black, {10, 10}, 0);
    ASSERT_EQ(other.Assign(coloured), 0);
    EXPECT_EQ(other.GetType(), kPicTypeGrey);
    EXPECT_EQ(other.GetColumns(), 3);
    EXPECT_TRUE(other.GetColor().IsEqual(GSColor::White, true));
    EXPECT_EQ(other.GetTile(1, 0)->GetStore(), coloured.GetTile(1, 0)->GetStore());
}
