// Tiled pictures: the tile grid, lazy tile creation, reading and writing rectangles across tiles,
// sharing and exchanging tiles, and the tile iterator.

#include "picture/tiled/GSTiledPic.h"

#include "picture/conversion/PictureConversion.h"

#include <algorithm>
#include <cassert>
#include <new>

namespace {

constexpr std::int32_t kTile = GSTiledPic::kTileSize;

// Tiles in one direction for an extent: ceil(extent / 128).
std::int64_t TileCount(std::int64_t extent)
{
    return (extent + kTile - 1) / kTile;
}

// True when a zero sample is black in every channel of the type, so that opaque black can be laid
// down by setting every byte to 0. It is not for ink models (CMYK, bitmap: 0 is no ink, white)
// nor for Lab, whose a and b carry an offset.
bool ZeroIsBlack(std::int32_t type)
{
    std::int32_t model = ColorModelOfType(type);
    return model != kPicTypeCMYK && model != kPicTypeBitmap && model != kPicTypeLab;
}

// Walks the tiles under the rectangle (clipped to the picture) row by row, creating the missing
// ones from their initial content, and hands each to visit(tile, column, row). 1 as soon as a tile
// cannot be had, else the first failing visit's status, else 0.
template <class Visit>
[[nodiscard]] GSStatus VisitTiles(GSTiledPic& tiled, const GSPixelRect& rect, Visit visit)
{
    std::int32_t firstColumn, lastColumn, firstRow, lastRow;
    tiled.GetTileRange(rect, firstColumn, lastColumn, firstRow, lastRow);
    if (firstColumn < 0)
        return 0;
    for (std::int32_t row = firstRow; row <= lastRow; ++row) {
        for (std::int32_t column = firstColumn; column <= lastColumn; ++column) {
            PIC* tile = tiled.GetTile(column, row);
            if (!tile)
                return 1;
            if (tile->IsEmpty() && tiled.CreateTile(*tile, column, row) != 0)
                return 1;
            if (GSStatus status = visit(*tile, column, row))
                return status;
        }
    }
    return 0;
}

} // namespace

// ---- GSTiledPic -------------------------------------------------------------------------------------

GSTiledPic::GSTiledPic(std::int32_t systemBitmapTiles) : m_systemBitmapTiles(systemBitmapTiles) {}

GSTiledPic::~GSTiledPic()
{
    FreeTiles();
}

GSStatus GSTiledPic::StoreTile(const PIC&, std::int32_t, std::int32_t)
{
    return 0;
}

GSStatus GSTiledPic::SetSize(const GSPixelPoint& size)
{
    m_size = size;
    FreeTiles();
    if (size.x < 0 || size.y < 0)
        return 1;
    return SetGrid(static_cast<std::int32_t>(TileCount(size.x)),
                   static_cast<std::int32_t>(TileCount(size.y)));
}

GSStatus GSTiledPic::SetGrid(std::int32_t columns, std::int32_t rows)
{
    FreeTiles();
    if (columns < 0 || rows < 0)
        return 1;
    std::int64_t count = static_cast<std::int64_t>(columns) * rows;
    if (static_cast<std::uint64_t>(count) > SIZE_MAX / sizeof(PIC))
        return 1;
    m_tiles = new (std::nothrow) PIC[static_cast<std::size_t>(count)];
    if (!m_tiles)
        return 1;
    m_columns = columns;
    m_rows = rows;
    return 0;
}

void GSTiledPic::FreeTiles()
{
    delete[] m_tiles;
    m_tiles = nullptr;
    m_columns = 0;
    m_rows = 0;
}

PIC* GSTiledPic::GetTile(std::int32_t column, std::int32_t row)
{
    if (!m_tiles || column < 0 || row < 0 || column >= m_columns || row >= m_rows)
        return nullptr;
    return &m_tiles[static_cast<std::int64_t>(row) * m_columns + column];
}

const PIC* GSTiledPic::GetTile(std::int32_t column, std::int32_t row) const
{
    return const_cast<GSTiledPic*>(this)->GetTile(column, row);
}

GSPixelRect GSTiledPic::GetTileRect(std::int32_t column, std::int32_t row)
{
    return {column * kTile, row * kTile, kTile, kTile};
}

bool GSTiledPic::ClipToPicture(GSPixelRect& rect) const
{
    // In 64 bits: the edges of a rectangle near the 32-bit limits must not wrap.
    std::int64_t left = rect.x;
    std::int64_t top = rect.y;
    std::int64_t right = left + rect.width;
    std::int64_t bottom = top + rect.height;
    left = std::max<std::int64_t>(left, 0);
    top = std::max<std::int64_t>(top, 0);
    right = std::min<std::int64_t>(right, m_size.x);
    bottom = std::min<std::int64_t>(bottom, m_size.y);
    if (right <= left || bottom <= top)
        return false;
    rect = {static_cast<std::int32_t>(left), static_cast<std::int32_t>(top),
            static_cast<std::int32_t>(right - left), static_cast<std::int32_t>(bottom - top)};
    return true;
}

void GSTiledPic::GetTileRange(const GSPixelRect& rect, std::int32_t& firstColumn, std::int32_t& lastColumn,
                              std::int32_t& firstRow, std::int32_t& lastRow) const
{
    GSPixelRect clipped = rect;
    if (!ClipToPicture(clipped)) {
        firstColumn = -1;
        lastColumn = -1;
        firstRow = -1;
        lastRow = -1;
        return;
    }
    firstColumn = clipped.x / kTile;
    lastColumn = (clipped.x + clipped.width - 1) / kTile;
    firstRow = clipped.y / kTile;
    lastRow = (clipped.y + clipped.height - 1) / kTile;
}

GSStatus GSTiledPic::CreateTile(PIC& tile, std::int32_t column, std::int32_t row)
{
    GSStatus status =
        tile.Create(m_type, {kTile, kTile}, static_cast<std::int16_t>(m_systemBitmapTiles != 0), 1);
    if (status != 0)
        return status;
    return InitTile(tile, column, row);
}

GSStatus GSTiledPic::EnsureTiles(const GSPixelRect& rect)
{
    return VisitTiles(*this, rect, [](PIC&, std::int32_t, std::int32_t) { return GSStatus{0}; });
}

GSStatus GSTiledPic::ReadRect(const GSPixelRect& rect, PIC& destination, const GSPixelPoint& point)
{
    return VisitTiles(*this, rect, [&](PIC& tile, std::int32_t column, std::int32_t row) {
        // The caller's rectangle in tile coordinates (unclipped); the conversion's clipping to the
        // tile moves the destination by the amount cut, so each tile fills its own part.
        GSPixelRect source{rect.x - column * kTile, rect.y - row * kTile, rect.width, rect.height};
        GSPixelRect target{point.x, point.y, rect.width, rect.height};
        return ConvertPICRect(tile, &source, destination, &target, 0, nullptr);
    });
}

GSStatus GSTiledPic::WriteRect(const PIC& source, const GSPixelRect& sourceRect,
                               const GSPixelRect& destinationRect)
{
    return VisitTiles(*this, destinationRect, [&](PIC& tile, std::int32_t column, std::int32_t row) {
        GSPixelRect target{destinationRect.x - column * kTile, destinationRect.y - row * kTile,
                           sourceRect.width, sourceRect.height};
        return ConvertPICRect(source, &sourceRect, tile, &target, 0, nullptr);
    });
}

void GSTiledPic::ShareTilesInto(GSTiledPic& other) const
{
    if (!other.m_tiles || !m_tiles)
        return;
    // The grids are the same by contract; only their common part is visited, whatever happens.
    assert(other.m_columns == m_columns && other.m_rows == m_rows);
    std::int32_t columns = std::min(m_columns, other.m_columns);
    std::int32_t rows = std::min(m_rows, other.m_rows);
    for (std::int32_t row = 0; row < rows; ++row) {
        for (std::int32_t column = 0; column < columns; ++column)
            (void)other.GetTile(column, row)->ShareFrom(*GetTile(column, row)); // always 0
    }
}

GSStatus GSTiledPic::CopyInto(GSTiledPic& other) const
{
    if (&other == this)
        return 0;
    other.m_type = m_type;
    GSStatus status = other.SetSize(m_size);
    ShareTilesInto(other);
    return status;
}

void GSTiledPic::AdoptMissingTiles(const GSTiledPic& other)
{
    if (m_size != other.m_size || m_type != other.m_type || !m_tiles || !other.m_tiles)
        return;
    std::int32_t columns = std::min(m_columns, other.m_columns);
    std::int32_t rows = std::min(m_rows, other.m_rows);
    for (std::int32_t row = 0; row < rows; ++row) {
        for (std::int32_t column = 0; column < columns; ++column) {
            PIC* tile = GetTile(column, row);
            const PIC* theirs = other.GetTile(column, row);
            if (tile->IsEmpty() && theirs->HasStore())
                (void)tile->ShareFrom(*theirs); // ShareFrom always answers 0
        }
    }
}

GSStatus GSTiledPic::ReinitialiseTiles()
{
    GSStatus status = 0;
    for (std::int32_t row = 0; row < m_rows && m_tiles; ++row) {
        for (std::int32_t column = 0; column < m_columns; ++column) {
            PIC* tile = GetTile(column, row);
            if (tile->HasStore())
                status |= InitTile(*tile, column, row);
        }
    }
    return status != 0 ? 1 : 0;
}

GSStatus GSTiledPic::ExchangeTiles()
{
    // Every tile is exchanged even after a failure, so that the others still swap as a pair.
    GSStatus status = 0;
    for (std::int32_t row = 0; row < m_rows && m_tiles; ++row) {
        for (std::int32_t column = 0; column < m_columns; ++column) {
            PIC* tile = GetTile(column, row);
            if (!tile->HasStore())
                continue;
            // The old content is kept by a second handle on the tile's store: InitTile then writes
            // into a fresh copy of it (copy on write), which leaves the old pixels to StoreTile
            // without a copy of our own.
            PIC saved(*tile);
            status |= InitTile(*tile, column, row);
            status |= StoreTile(saved, column, row);
        }
    }
    return status != 0 ? 1 : 0;
}

std::int64_t GSTiledPic::GetMemorySize() const
{
    std::int64_t size = 40;
    for (std::int64_t i = 0; m_tiles && i < static_cast<std::int64_t>(m_columns) * m_rows; ++i) {
        if (m_tiles[i].HasStore())
            size += m_tiles[i].GetMemorySize();
    }
    return size;
}

// ---- GSTiledPicPicWithColor ---------------------------------------------------------------------------

GSTiledPicPicWithColor::GSTiledPicPicWithColor(std::int32_t type, const GSColor& colour,
                                               const GSPixelPoint& size, std::int32_t systemBitmapTiles)
    : GSTiledPic(systemBitmapTiles), m_color(colour)
{
    m_type = type;
    // Constructors cannot report: without a grid the picture has no tiles, which every access
    // answers with 1.
    if (size.x != 0 || size.y != 0)
        (void)SetSize(size);
}

GSTiledPicPicWithColor::GSTiledPicPicWithColor(const GSTiledPicPicWithColor& other)
    : GSTiledPic(0), m_color(other.m_color)
{
    (void)other.CopyInto(*this); // a copy without a grid has no tiles (see above)
}

GSTiledPicPicWithColor::~GSTiledPicPicWithColor() = default;

GSStatus GSTiledPicPicWithColor::InitTile(PIC& tile, std::int32_t, std::int32_t)
{
    if (m_color.IsEqual(GSColor::Black, true) && ZeroIsBlack(tile.GetType()))
        return tile.FillWithLevel(0);
    return tile.FillWithColor(m_color);
}

GSStatus GSTiledPicPicWithColor::Assign(const GSTiledPicPicWithColor& other)
{
    if (&other == this)
        return 0;
    m_color = other.m_color;
    return other.CopyInto(*this);
}

// ---- GSTiledPicWithReference --------------------------------------------------------------------------

GSTiledPicWithReference::GSTiledPicWithReference(PIC* reference, std::int32_t systemBitmapTiles)
    : GSTiledPic(systemBitmapTiles)
{
    (void)SetReference(reference); // without a grid the picture has no tiles (see above)
}

GSTiledPicWithReference::GSTiledPicWithReference(const GSTiledPicWithReference& other)
    : GSTiledPic(0), m_reference(other.m_reference)
{
    (void)other.CopyInto(*this); // without a grid the picture has no tiles (see above)
}

GSTiledPicWithReference::~GSTiledPicWithReference() = default;

GSStatus GSTiledPicWithReference::InitTile(PIC& tile, std::int32_t column, std::int32_t row)
{
    if (!m_reference)
        return 0;
    GSPixelRect source = GetTileRect(column, row);
    GSPixelRect target{0, 0, kTile, kTile};
    return ConvertPICRect(*m_reference, &source, tile, &target, 0, nullptr);
}

GSStatus GSTiledPicWithReference::StoreTile(const PIC& picture, std::int32_t column, std::int32_t row)
{
    if (!m_reference)
        return 0;
    GSPixelRect source{0, 0, kTile, kTile};
    GSPixelRect target = GetTileRect(column, row);
    return ConvertPICRect(picture, &source, *m_reference, &target, 0, nullptr);
}

GSStatus GSTiledPicWithReference::RestoreRect(const GSPixelRect& rect)
{
    if (!m_reference)
        return 1;
    return ReadRect(rect, *m_reference, {rect.x, rect.y});
}

GSStatus GSTiledPicWithReference::SetReference(PIC* reference)
{
    m_reference = reference;
    if (!reference) {
        FreeTiles();
        return 0;
    }
    m_type = reference->GetType();
    return SetSize(reference->GetSize());
}

GSStatus GSTiledPicWithReference::Assign(const GSTiledPicWithReference& other)
{
    if (&other == this)
        return 0;
    GSStatus status = SetReference(other.m_reference);
    other.ShareTilesInto(*this);
    return status;
}

// ---- TileIterator -----------------------------------------------------------------------------------------

void TileIterator::Start(const GSPixelRect& rect)
{
    m_currentColumn = -1;
    // Clipping to the picture and finding the tile range use the same rule (GetTileRange).
    m_tiled->GetTileRange(rect, m_firstColumn, m_lastColumn, m_firstRow, m_lastRow);
    if (m_firstColumn < 0)
        return;
    std::int64_t left = std::max<std::int64_t>(rect.x, 0);
    std::int64_t top = std::max<std::int64_t>(rect.y, 0);
    std::int64_t right =
        std::min<std::int64_t>(static_cast<std::int64_t>(rect.x) + rect.width, m_tiled->GetSize().x);
    std::int64_t bottom =
        std::min<std::int64_t>(static_cast<std::int64_t>(rect.y) + rect.height, m_tiled->GetSize().y);
    auto width = static_cast<std::int32_t>(right - left);
    auto height = static_cast<std::int32_t>(bottom - top);

    m_currentColumn = m_firstColumn;
    m_currentRow = m_firstRow;
    m_firstPartWidth = kTile - static_cast<std::int32_t>(left % kTile);
    if (m_firstColumn == m_lastColumn) {
        m_lastPartWidth = width;
    } else {
        m_lastPartWidth = static_cast<std::int32_t>(right % kTile);
        if (m_lastPartWidth == 0)
            m_lastPartWidth = kTile;
    }
    m_firstPartHeight = kTile - static_cast<std::int32_t>(top % kTile);
    if (m_firstRow == m_lastRow) {
        m_lastPartHeight = height;
    } else {
        m_lastPartHeight = static_cast<std::int32_t>(bottom % kTile);
        if (m_lastPartHeight == 0)
            m_lastPartHeight = kTile;
    }
}

std::int32_t TileIterator::GetCount() const
{
    if (m_currentColumn < 0)
        return 0;
    return (m_lastRow - m_firstRow + 1) * (m_lastColumn - m_firstColumn + 1);
}

PIC* TileIterator::Next(bool create, GSPixelRect& part, GSPixelPoint* point)
{
    if (m_currentColumn < 0)
        return nullptr;
    std::int32_t column = m_currentColumn;
    std::int32_t row = m_currentRow;
    PIC* tile = m_tiled->GetTile(column, row);
    if (tile && tile->IsEmpty() && create && m_tiled->CreateTile(*tile, column, row) != 0)
        tile = nullptr;

    if (row == m_firstRow) {
        part.y = kTile - m_firstPartHeight;
        part.height = m_firstRow == m_lastRow ? m_lastPartHeight : m_firstPartHeight;
    } else {
        part.y = 0;
        part.height = row == m_lastRow ? m_lastPartHeight : kTile;
    }
    if (column == m_firstColumn) {
        part.x = kTile - m_firstPartWidth;
        part.width = m_firstColumn == m_lastColumn ? m_lastPartWidth : m_firstPartWidth;
    } else {
        part.x = 0;
        part.width = column == m_lastColumn ? m_lastPartWidth : kTile;
    }
    if (point)
        *point = {column * kTile + part.x, row * kTile + part.y};

    if (column < m_lastColumn) {
        ++m_currentColumn;
    } else if (row < m_lastRow) {
        m_currentColumn = m_firstColumn;
        ++m_currentRow;
    } else {
        m_currentColumn = -1;
    }
    return tile;
}
