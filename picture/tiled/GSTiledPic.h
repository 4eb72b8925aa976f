#pragma once
// Tiled pictures: sparse pictures cut into square tiles of 128 x 128 pixels, each a PIC that
// exists only once something was written to it or read from it.
//
// - GSTiledPicWithReference keeps a sparse copy of parts of another picture (the reference), for
//   example the parts of a layer's pixels that an operation is about to change: a tile is first
//   filled from the reference, and exchanging tiles with the reference later undoes or redoes the
//   change (the same call does both).
// - GSTiledPicPicWithColor is a large picture whose untouched area has one colour, for example
//   floating pixels moved with the move tool: a tile is first filled with that colour.
//
// A tile covers the pixels (column x 128 .. column x 128 + 127, row x 128 .. row x 128 + 127);
// tiles of the last column and row reach past the picture's edge, and copies are clipped to the
// pictures involved. Copies of a tiled picture share the tiles' stores (copy on write).
//
// A tiled picture has no lock. Work over many tiles may be spread over worker threads after the
// tiles have been created and listed on the calling thread (TileIterator), each worker touching
// its own tiles.

#include "colour/value/GSColor.h"
#include "picture/core/PIC.h"

#include <cstdint>

class GSTiledPic
{
public:
    static constexpr std::int32_t kTileSize = 128;

    // No tiles, size (0, 0), type 1 (RGB 8-bit); new tiles in OS-bitmap storage when
    // systemBitmapTiles is set, in memory otherwise.
    explicit GSTiledPic(std::int32_t systemBitmapTiles = 0);
    virtual ~GSTiledPic();
    GSTiledPic(const GSTiledPic&) = delete;
    GSTiledPic& operator=(const GSTiledPic&) = delete;

    // Fills a new tile (or puts a tile back to its initial content); 0, or 1 when the tile could not
    // be written.
    [[nodiscard]] virtual GSStatus InitTile(PIC& tile, std::int32_t column, std::int32_t row) = 0;
    // Gives a tile's content back to where it came from; nothing here (0). 1 when it could not be
    // written.
    [[nodiscard]] virtual GSStatus StoreTile(const PIC& picture, std::int32_t column, std::int32_t row);

    // Stores the size and drops every tile, then makes a grid of empty tiles that covers the size;
    // 1 when the grid cannot be had (or the size is negative): the picture then has no tiles.
    [[nodiscard]] GSStatus SetSize(const GSPixelPoint& size);
    // Drops every tile and makes a grid of empty tiles; 1 on failure.
    [[nodiscard]] GSStatus SetGrid(std::int32_t columns, std::int32_t rows);
    // Releases every tile's store and the grid.
    void FreeTiles();

    // The handle of a tile; null outside the grid or without a grid.
    PIC* GetTile(std::int32_t column, std::int32_t row);
    const PIC* GetTile(std::int32_t column, std::int32_t row) const;
    // (column x 128, row x 128, 128, 128).
    static GSPixelRect GetTileRect(std::int32_t column, std::int32_t row);
    // The tiles under the rectangle clipped to the picture; firstColumn -1 when nothing is left.
    void GetTileRange(const GSPixelRect& rect, std::int32_t& firstColumn, std::int32_t& lastColumn,
                      std::int32_t& firstRow, std::int32_t& lastRow) const;
    // Makes the tile's store (the tiled type, white) and fills it with InitTile; the status of the
    // creation (1) or of InitTile.
    [[nodiscard]] GSStatus CreateTile(PIC& tile, std::int32_t column, std::int32_t row);
    // Creates every missing tile under the rectangle; 1 at the first failure (of a creation or of
    // InitTile), else 0.
    [[nodiscard]] GSStatus EnsureTiles(const GSPixelRect& rect);

    // Copies the rectangle of the tiled picture into the destination at the point, creating
    // missing tiles from their initial content. 0, or 1 when a tile cannot be created or a part
    // cannot be copied (the parts before it are).
    [[nodiscard]] GSStatus ReadRect(const GSPixelRect& rect, PIC& destination, const GSPixelPoint& point);
    // Copies the source's rectangle into the tiled picture at the destination rectangle's origin,
    // creating missing tiles. 0, or 1 when a tile cannot be created or written (the parts before it
    // are).
    [[nodiscard]] GSStatus WriteRect(const PIC& source, const GSPixelRect& sourceRect,
                                     const GSPixelRect& destinationRect);

    // Every tile of the other at a position of this grid shares this tile's store (an empty tile
    // empties the other's); nothing when the other has no grid. The grids are the same.
    void ShareTilesInto(GSTiledPic& other) const;
    // The other takes this one's type and size (SetSize), then shares this one's tiles; the
    // status of SetSize.
    [[nodiscard]] GSStatus CopyInto(GSTiledPic& other) const;
    // With equal size and type: every tile of this without a store shares the other's tile.
    void AdoptMissingTiles(const GSTiledPic& other);
    // InitTile on every tile that has a store; 0, or 1 when a tile could not be filled (the others
    // still are).
    [[nodiscard]] GSStatus ReinitialiseTiles();
    // Every tile with a store gets its initial content again and hands its old content to
    // StoreTile. For a picture with a reference this swaps the saved pixels and the reference's,
    // so calling it twice restores both. 0, or 1 when a tile could not be filled or stored (the
    // others are still exchanged).
    [[nodiscard]] GSStatus ExchangeTiles();
    // 40 plus the memory size of every tile with a store.
    std::int64_t GetMemorySize() const;

    const GSPixelPoint& GetSize() const { return m_size; }
    std::int32_t GetType() const { return m_type; }
    std::int32_t GetColumns() const { return m_columns; }
    std::int32_t GetRows() const { return m_rows; }
    bool HasTiles() const { return m_tiles != nullptr; }
    std::int32_t GetSystemBitmapTiles() const { return m_systemBitmapTiles; }

protected:
    // The rectangle clipped to (0, 0, width, height); false when nothing is left.
    bool ClipToPicture(GSPixelRect& rect) const;

    PIC* m_tiles = nullptr;
    std::int32_t m_columns = 0;
    std::int32_t m_rows = 0;
    GSPixelPoint m_size{};
    std::int32_t m_type = kPicTypeRGB;
    std::int32_t m_systemBitmapTiles = 0;
};

// A large picture whose untouched area has one colour.
class GSTiledPicPicWithColor : public GSTiledPic
{
public:
    // Colour and type set; a size other than (0, 0) makes the grid.
    GSTiledPicPicWithColor(std::int32_t type, const GSColor& colour, const GSPixelPoint& size,
                           std::int32_t systemBitmapTiles);
    // Colour, type and size of the other; every tile shares the other's tile store; memory tiles.
    GSTiledPicPicWithColor(const GSTiledPicPicWithColor& other);
    ~GSTiledPicPicWithColor() override;

    // Opaque black (and a type whose zero samples are black) sets every sample to 0; any other
    // colour fills the tile with it. The fill's status.
    [[nodiscard]] GSStatus InitTile(PIC& tile, std::int32_t column, std::int32_t row) override;

    // Replaces the fill colour; existing tiles stay.
    void SetColor(const GSColor& colour) { m_color = colour; }
    const GSColor& GetColor() const { return m_color; }
    // Colour, type and size from the other, then the other's tiles are shared into this.
    [[nodiscard]] GSStatus Assign(const GSTiledPicPicWithColor& other);

private:
    GSColor m_color;
};

// A sparse copy of parts of another picture, the reference (borrowed, not retained: the owner
// keeps it alive). Size and type follow the reference.
class GSTiledPicWithReference : public GSTiledPic
{
public:
    // With a reference: its type, and SetSize with its size.
    explicit GSTiledPicWithReference(PIC* reference, std::int32_t systemBitmapTiles = 0);
    // The other's reference, type and size; tiles shared; memory tiles.
    GSTiledPicWithReference(const GSTiledPicWithReference& other);
    ~GSTiledPicWithReference() override;

    // Copies the reference's pixels under the tile into it; the conversion's status (0 without a
    // reference).
    [[nodiscard]] GSStatus InitTile(PIC& tile, std::int32_t column, std::int32_t row) override;
    // Copies the picture's (0, 0, 128, 128) into the reference at the tile's position; the
    // conversion's status (0 without a reference).
    [[nodiscard]] GSStatus StoreTile(const PIC& picture, std::int32_t column, std::int32_t row) override;

    // Puts the saved pixels of the rectangle back into the reference (ReadRect at the rectangle's
    // own origin); 1 without a reference.
    [[nodiscard]] GSStatus RestoreRect(const GSPixelRect& rect);
    // With a reference: its type, then SetSize with its size (the status); without: every tile
    // dropped, 0.
    [[nodiscard]] GSStatus SetReference(PIC* reference);
    PIC* GetReference() const { return m_reference; }
    // The other's reference, with its type and size (without one every tile is dropped), then the
    // other's tiles are shared into this.
    [[nodiscard]] GSStatus Assign(const GSTiledPicWithReference& other);

private:
    PIC* m_reference = nullptr;
};

// Walks the tiles under a rectangle row by row, handing out each tile with the part of it that
// the rectangle covers.
class TileIterator
{
public:
    explicit TileIterator(GSTiledPic* tiled) : m_tiled(tiled) {}

    // Begins the walk over the rectangle clipped to the picture; finished at once when nothing is
    // left.
    void Start(const GSPixelRect& rect);
    // The number of tiles of the walk; 0 when it is finished.
    std::int32_t GetCount() const;
    // The tile of the current position (created when missing and create is set) and the part of
    // it under the rectangle, in tile coordinates; the part's origin in picture coordinates into
    // point when given. Then moves on. Null when the walk is finished, or when a tile could not be
    // created (the walk goes on).
    PIC* Next(bool create, GSPixelRect& part, GSPixelPoint* point);
    bool IsFinished() const { return m_currentColumn < 0; }

private:
    GSTiledPic* m_tiled;
    std::int32_t m_firstColumn = 0;
    std::int32_t m_firstRow = 0;
    std::int32_t m_lastColumn = -1;
    std::int32_t m_lastRow = -1;
    std::int32_t m_currentColumn = -1;
    std::int32_t m_currentRow = 0;
    std::int32_t m_firstPartWidth = 0;
    std::int32_t m_lastPartWidth = 0;
    std::int32_t m_firstPartHeight = 0;
    std::int32_t m_lastPartHeight = 0;
};
