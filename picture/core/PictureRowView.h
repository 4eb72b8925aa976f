#pragma once
// The coverage of rows for image works and filters: up to two 8-bit masks (a positioned mask
// picture, such as a floating selection, and a mask that covers the layer from its origin) and a
// rectangle, combined into one coverage byte per pixel of a row starting at the rectangle's left
// edge. Rows that need both masks are multiplied into a line buffer with 2048 bytes of inline
// room, so that narrow rows never allocate. Each worker thread uses its own copy of a view.

#include "picture/core/PIC.h"

#include <cstdint>

// A byte buffer with 2048 bytes of inline room and a heap block for larger sizes.
class LineBuffer
{
public:
    static constexpr std::int64_t kInlineSize = 2048;

    LineBuffer() = default;
    ~LineBuffer() { FreeHeap(); }
    LineBuffer(const LineBuffer&) = delete;
    LineBuffer& operator=(const LineBuffer&) = delete;

    // Room for n bytes: up to 2048 the inline room, else a heap block kept between calls; with
    // keep the bytes in use so far travel to a new block. 0, or 1 when the heap block cannot be
    // had (no buffer then).
    [[nodiscard]] GSStatus Reserve(std::int64_t n, bool keep);
    // Frees the heap block when it is owned.
    void FreeHeap() noexcept;

    std::uint8_t* Data() const { return m_current; }
    bool UsesInlineRoom() const { return m_inlineSize != 0; }
    std::int64_t HeapCapacity() const { return m_heapCapacity; }

private:
    std::int16_t m_owned = 0;
    std::int64_t m_heapCapacity = 0;
    std::uint8_t* m_heap = nullptr;
    std::uint8_t m_inline[kInlineSize];
    std::int64_t m_inlineSize = 0;
    std::uint8_t* m_current = nullptr;
};

class PictureRowView
{
public:
    // Empty picture, no mask, rect (0, 0, 0, 0) not yet set.
    PictureRowView() = default;
    ~PictureRowView() = default;
    PictureRowView(const PictureRowView&) = delete;
    PictureRowView& operator=(const PictureRowView&) = delete;

    // The picture shares the other's store; origin, mask and rect copied; the buffer not.
    void Assign(const PictureRowView& other);
    // The positioned mask (grey 8-bit) with its pixel (0, 0) at origin; the rect is cut to it.
    void SetPictureAt(const PIC* picture, const GSPixelPoint& origin);
    // The mask covering view coordinates from (0, 0) (borrowed), or null; the rect is cut to it.
    void SetMask(const PIC* mask);
    // The first call sets the rect; later calls intersect (an empty result keeps x and y and sets
    // width and height to 0).
    void IntersectRect(const GSPixelRect& rect);
    // No mask and no rect; the picture stays.
    void ResetMaskAndRect();
    // rect.width coverage bytes of row y from rect.x (y inside the rect); null when the view has
    // neither mask.
    const std::uint8_t* GetCoverageRow(std::int32_t y);
    // The mask when the view has no positioned picture, else null.
    const PIC* GetSingleMask() const { return m_picture.HasStore() ? nullptr : m_mask; }
    // The mask's row y from rect.x, or null.
    const std::uint8_t* GetMaskRow(std::int32_t y) const;
    // True when the picture is empty or there is no mask.
    bool LacksEitherMask() const { return !m_picture.HasStore() || m_mask == nullptr; }

    const PIC& GetPicture() const { return m_picture; }
    const GSPixelPoint& GetOrigin() const { return m_origin; }
    const PIC* GetMask() const { return m_mask; }
    const GSPixelRect& GetRect() const { return m_rect; }
    bool IsRectValid() const { return m_rectValid != 0; }
    const LineBuffer& GetBuffer() const { return m_buffer; }

    // Frees the buffer's heap block and releases the picture.
    void Destroy();

private:
    friend void InitRowViewOverMask(PictureRowView& view, const PIC* mask);

    PIC m_picture;
    GSPixelPoint m_origin{};
    const PIC* m_mask = nullptr;
    GSPixelRect m_rect{};
    std::int16_t m_rectValid = 0;
    LineBuffer m_buffer;
};

// A view over one mask: rect = (0, 0, mask size).
void InitRowViewOverMask(PictureRowView& view, const PIC* mask);
// A view with a positioned picture.
void InitRowViewAt(PictureRowView& view, const PIC* picture, const GSPixelPoint& origin);
// A view with a positioned picture and a mask.
void InitRowViewAtWithMask(PictureRowView& view, const PIC* picture, const GSPixelPoint& origin,
                           const PIC* mask);
void DestroyPictureRowView(PictureRowView& view);
