// Fills with colours that paint by drawing tiles: the tiles that cover the visible part of the
// path, their arrangement in a grid or in offset rows, the overlap of antialiased tiles, clipping
// to the path, and the drawing state a tile changes being put back.

#include "TestDrawing.h"
#include "colour/value/GSExtendedColorData.h"
#include "foundation/string/GSString.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace drawing_test;

namespace {

// A colour fill drawn as tiles of W x H in tile space (tile space = user space of the drawing's
// device): each tile paints its left half. It counts its tiles, keeps the matrix of the first, and
// disturbs the drawing's state on purpose.
class HalfTiles : public GSExtendedColorData, public GSTiledFillInterface
{
public:
    HalfTiles(float w, float h, GSTiledFillInterface::Arrangement arrangement = {})
        : m_size{w, h}, m_arrangement(arrangement)
    {
    }

    void* GetInterface(const GSString& name) override
    {
        if (name.Compare(GSString(kTiledFillInterfaceName)) == 0)
            return static_cast<GSTiledFillInterface*>(this);
        return GSExtendedColorData::GetInterface(name);
    }

    // ---- tiles ---------------------------------------------------------------------------------
    std::int16_t BeginTiledFill(GSDrawing&, const GSDrawingMatrix&) override
    {
        ++begun;
        return 1;
    }
    GSTSize<float> GetTileSize() override { return m_size; }
    GSFloatRect GetTileBounds() override { return {0, 0, m_size.width, m_size.height}; }
    Arrangement GetTileArrangement() override { return m_arrangement; }
    void DrawTile(GSDrawing& drawing, const GSColor&) override
    {
        if (tiles++ == 0)
            firstTotal = drawing.GetTotalMatrix();
        drawing.SetFillColor(GSColor::Black);
        drawing.FillRect({0, 0, m_size.width / 2, m_size.height});
        // State a tile may change; the fill puts it back.
        GSLineStyle fat;
        (void)fat.SetWidth(9.0f);
        drawing.SetLineStyle(fat);
        drawing.SetFillRule(1);
        drawing.SetFlatness(3.0f);
        drawing.SetLineColor(GSColor::White);
    }
    void EndTiledFill(GSDrawing&) override { ++ended; }

    // ---- colour data (what a colour needs of its data) -------------------------------------------
    GSExtendedColorData* Clone() const override
    {
        return new HalfTiles(m_size.width, m_size.height, m_arrangement);
    }
    std::int32_t GetColorMode() const override { return -1; }
    bool IsVisible(const GSColor&) const override { return true; }
    bool HasTransparency(const GSColor&, std::int32_t) const override { return false; }
    GSExtendedColorData* CreateConverted(std::int32_t, const ColorProfilePair*, std::int32_t) const override
    {
        return nullptr;
    }
    std::int16_t RenderSpan(const GSColor&, std::int32_t, const GSColorTransformSet*, std::int16_t,
                            std::uint8_t*, std::int32_t, const std::int32_t*, std::int32_t) const override
    {
        return 1;
    }
    GSColor& GetColorAt(GSColor& out, const GSColor& owner, const float*) const override
    {
        return out = owner;
    }
    GSTSize<float> GetTileSize() const override { return m_size; }
    bool IsEqualSameKind(const GSExtendedColorData* other) const override { return other == this; }

    int begun = 0;
    int ended = 0;
    int tiles = 0;
    GSDrawingMatrix firstTotal;

private:
    GSTSize<float> m_size;
    Arrangement m_arrangement;
};

GSColor TiledColor(HalfTiles* tiles)
{
    GSColor color = GSColor::Black;
    color.SetExtendedData(tiles);
    return color;
}

} // namespace

TEST(TiledFill, GridAndOffsetRows)
{
    // A grid: every tile's left half, clipped to the rectangle.
    {
        auto* tiles = new HalfTiles(10, 10);
        auto drawing = MakeDrawing(50, 30);
        drawing->SetQuality(0);
        drawing->SetFillColor(TiledColor(tiles));
        drawing->FillRect({0, 0, 40, 20});
        EXPECT_EQ(tiles->begun, 1);
        EXPECT_EQ(tiles->ended, 1);
        int wrong = 0;
        for (std::int32_t y = 0; y < 30; ++y)
            for (std::int32_t x = 0; x < 50; ++x)
                wrong += drawing->At(x, y) != ((x < 40 && y < 20 && x % 10 < 5) ? 255 : 0);
        EXPECT_EQ(wrong, 0);
        // Tiles abut exactly at quality 0.
        EXPECT_DOUBLE_EQ(tiles->firstTotal.a, 1.0);
    }
    // Rows offset by half a tile: every other row shifted by 5 pixels.
    {
        auto* tiles = new HalfTiles(10, 10, {1, 0});
        auto drawing = MakeDrawing(50, 30);
        drawing->SetQuality(0);
        drawing->SetFillColor(TiledColor(tiles));
        drawing->FillRect({0, 0, 40, 30});
        int wrong = 0;
        for (std::int32_t y = 0; y < 30; ++y) {
            const bool shifted = (y / 10) % 2 == 1;
            for (std::int32_t x = 0; x < 50; ++x) {
                const bool inked = x < 40 && (shifted ? (x % 10 >= 5) : (x % 10 < 5));
                wrong += drawing->At(x, y) != (inked ? 255 : 0);
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}

TEST(TiledFill, ClippedToThePathAndTheVisibleArea)
{
    // A triangle takes only its own pixels from the tiles.
    auto* tiles = new HalfTiles(4, 4);
    auto drawing = MakeDrawing(40, 40);
    drawing->SetQuality(0);
    drawing->SetFillColor(TiledColor(tiles));
    drawing->MoveTo({0, 0});
    ASSERT_EQ(drawing->LineTo({32, 0}), 0);
    ASSERT_EQ(drawing->LineTo({0, 32}), 0);
    drawing->FillPath(1);
    int outside = 0;
    double area = 0.0;
    for (std::int32_t y = 0; y < 40; ++y) {
        for (std::int32_t x = 0; x < 40; ++x) {
            area += drawing->At(x, y) / 255.0;
            if (x + y >= 33 && drawing->At(x, y) != 0)
                ++outside;
        }
    }
    EXPECT_EQ(outside, 0);
    // Half of the triangle's 512 pixels, up to the cells cut by the diagonal.
    EXPECT_NEAR(area, 256.0, 20.0);

    // A path outside the visible area draws no tile.
    auto* unseen = new HalfTiles(4, 4);
    drawing->SetFillColor(TiledColor(unseen));
    drawing->FillRect({100, 100, 20, 20});
    EXPECT_EQ(unseen->tiles, 0);

    // A tile without size draws nothing.
    auto* flat = new HalfTiles(0, 4);
    drawing->Clear();
    drawing->SetFillColor(TiledColor(flat));
    drawing->FillRect({0, 0, 20, 20});
    EXPECT_EQ(flat->tiles, 0);
    EXPECT_EQ(drawing->Area(), 0.0);
}

TEST(TiledFill, AntialiasedTilesOverlapAndStateIsRestored)
{
    auto* tiles = new HalfTiles(100, 100);
    auto drawing = MakeDrawing(64, 64);
    drawing->SetQuality(1);
    GSLineStyle style;
    (void)style.SetWidth(2.5f);
    drawing->SetLineStyle(style);
    drawing->SetFillRule(0);
    drawing->SetFlatness(0.25f);
    drawing->SetLineColor(GSColor::Black);
    const GSColor fill = TiledColor(tiles);
    drawing->SetFillColor(fill);
    drawing->AppendRectPath({0, 0, 60, 60}, false);
    drawing->FillPath(0);

    // A tile 100 device pixels wide is drawn 100.75 wide.
    EXPECT_NEAR(tiles->firstTotal.a, 100.75 / 100, 1e-9);
    EXPECT_NEAR(tiles->firstTotal.d, 100.75 / 100, 1e-9);
    // The tile's changes are gone, and the path was kept.
    EXPECT_TRUE(drawing->GetLineStyle().IsEqual(style));
    EXPECT_EQ(drawing->GetFillRule(), 0);
    EXPECT_EQ(drawing->GetFlatness(), 0.25f);
    EXPECT_TRUE(drawing->GetLineColorForOutput().IsEqual(GSColor::Black, true));
    EXPECT_EQ(drawing->GetFillColorForOutput().GetExtendedData(), tiles);
    EXPECT_FALSE(drawing->GetCurrentPath().IsEmpty());
    EXPECT_TRUE(drawing->GetTotalMatrix().IsEqual(GSDrawingMatrix::Identity()));
}
