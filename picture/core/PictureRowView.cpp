/*
 * Produces rows of coverage from a positioned picture, a mask or both, limited to a rectangle that
 * shrinks as each is set. The Init functions clear the view first, then the setters intersect
 * m_rect, and GetCoverageRow takes the start and length of a row from it. With one mask alone the
 * answer points straight into that mask's row; with both, the product is written to m_buffer, so
 * the next call on the same view may overwrite it.
 */
#include "picture/core/PictureRowView.h"

#include <cstdlib>
#include <cstring>

// ==== line buffer
// ===========================================================================================

void LineBuffer::FreeHeap() noexcept
{
    if (m_owned)
        std::free(m_heap);
    // Inline room in use stays valid; only a pointer to the freed block is dropped.
    if (m_current == m_heap)
        m_current = nullptr;
    m_heap = nullptr;
    m_heapCapacity = 0;
    m_owned = 0;
}

GSStatus LineBuffer::Reserve(std::int64_t n, bool keep)
{
    // A nonzero m_inlineSize means the inline room is in use. A heap block is always larger than
    // 2048 bytes, so smaller requests stay on it: after Reserve(3000), Reserve(100) returns at
    // once with the same pointer.
    std::int64_t inUse = m_inlineSize != 0 ? m_inlineSize : m_heapCapacity;
    if (inUse >= n && m_current)
        return 0;
    if (n <= kInlineSize) {
        m_inlineSize = n > 0 ? n : 1;
        m_current = m_inline;
        return 0;
    }
    if (m_heapCapacity < n) {
        auto* block = static_cast<std::uint8_t*>(std::malloc(static_cast<std::size_t>(n)));
        if (block && keep && m_heap && m_heapCapacity > 0 && m_inlineSize == 0)
            std::memcpy(block, m_heap, static_cast<std::size_t>(m_heapCapacity < n ? m_heapCapacity : n));
        if (m_owned)
            std::free(m_heap);
        m_heap = block;
        m_owned = block ? 1 : 0;
        m_heapCapacity = block ? n : 0;
        // The old block is already freed here, so the state goes back to empty and a later Reserve
        // can start afresh.
        if (!block) {
            m_current = nullptr;
            m_inlineSize = 0;
            return 1;
        }
    }
    // Moving from the inline room to the heap; the copy above covers only heap to heap.
    if (m_inlineSize != 0) {
        if (keep)
            std::memcpy(m_heap, m_inline, static_cast<std::size_t>(m_inlineSize));
        m_inlineSize = 0;
    }
    m_current = m_heap;
    return 0;
}

// ==== view
// ==================================================================================================

void PictureRowView::Destroy()
{
    m_buffer.FreeHeap();
    m_picture.Release();
}

void PictureRowView::Assign(const PictureRowView& other)
{
    if (&other == this)
        return;
    (void)m_picture.ShareFrom(other.m_picture); // ShareFrom always answers 0
    m_origin = other.m_origin;
    m_mask = other.m_mask;
    m_rect = other.m_rect;
    m_rectValid = other.m_rectValid;
}

void PictureRowView::IntersectRect(const GSPixelRect& r)
{
    if (m_rectValid == 0) {
        m_rect = r;
        m_rectValid = 1;
        return;
    }
    std::int64_t x0 = m_rect.x > r.x ? m_rect.x : r.x;
    // Right and bottom edges are summed in 64 bits so that x + width cannot overflow. Spans 0..100
    // and 80..120 give x 80, width 20.
    std::int64_t x1a = static_cast<std::int64_t>(m_rect.x) + m_rect.width;
    std::int64_t x1b = static_cast<std::int64_t>(r.x) + r.width;
    std::int64_t x1 = x1a < x1b ? x1a : x1b;
    if (x0 < x1) {
        std::int64_t y0 = m_rect.y > r.y ? m_rect.y : r.y;
        std::int64_t y1a = static_cast<std::int64_t>(m_rect.y) + m_rect.height;
        std::int64_t y1b = static_cast<std::int64_t>(r.y) + r.height;
        std::int64_t y1 = y1a < y1b ? y1a : y1b;
        if (y0 < y1) {
            m_rect = {static_cast<std::int32_t>(x0), static_cast<std::int32_t>(y0),
                      static_cast<std::int32_t>(x1 - x0), static_cast<std::int32_t>(y1 - y0)};
            return;
        }
    }
    // An empty rect stays empty in later intersections, because its right edge equals its left.
    m_rect.width = 0;
    m_rect.height = 0;
}

void PictureRowView::SetPictureAt(const PIC* picture, const GSPixelPoint& origin)
{
    if (picture)
        (void)m_picture.ShareFrom(*picture); // ShareFrom always answers 0
    else
        m_picture.Release();
    m_origin = origin;
    // A null picture counts as size 0 by 0, which makes the rect empty.
    GSPixelPoint size = picture ? picture->GetSize() : GSPixelPoint{};
    IntersectRect({origin.x, origin.y, size.x, size.y});
}

void PictureRowView::SetMask(const PIC* mask)
{
    // Clearing the mask does not widen a rect already cut to it; that takes ResetMaskAndRect.
    m_mask = nullptr;
    if (mask && mask->HasStore()) {
        m_mask = mask;
        IntersectRect({0, 0, mask->GetWidth(), mask->GetHeight()});
    }
}

void PictureRowView::ResetMaskAndRect()
{
    m_mask = nullptr;
    m_rect = {};
    m_rectValid = 0;
}

const std::uint8_t* PictureRowView::GetMaskRow(std::int32_t y) const
{
    if (!m_mask)
        return nullptr;
    const std::uint8_t* row = m_mask->GetRow(y);
    return row ? row + m_rect.x : nullptr;
}

const std::uint8_t* PictureRowView::GetCoverageRow(std::int32_t y)
{
    if (!m_picture.HasStore())
        return GetMaskRow(y);
    const std::uint8_t* own = m_picture.GetRow(y - m_origin.y);
    if (!own)
        return nullptr;
    // With origin (10, 5) and rect.x 12, view row 7 starts at row 2, column 2 of the picture.
    own += m_rect.x - m_origin.x;
    if (!m_mask)
        return own;
    std::int32_t width = m_rect.width;
    // Without room for a row the positioned mask alone is answered.
    if (m_buffer.Reserve(width, false) != 0)
        return own;
    const std::uint8_t* m = GetMaskRow(y);
    std::uint8_t* out = m_buffer.Data();
    if (!m || !out)
        return own;
    // 255 leaves the other mask's value unchanged and 0 clears it; 128 with 128 gives 64, rounded
    // down.
    for (std::int32_t i = 0; i < width; ++i)
        out[i] = static_cast<std::uint8_t>(own[i] * m[i] / 255);
    return out;
}

void InitRowViewOverMask(PictureRowView& view, const PIC* mask)
{
    view.Destroy();
    view.ResetMaskAndRect();
    view.m_origin = {};
    if (mask && mask->HasStore()) {
        view.m_mask = mask;
        view.m_rect = {0, 0, mask->GetWidth(), mask->GetHeight()};
        view.m_rectValid = 1;
    }
}

void InitRowViewAt(PictureRowView& view, const PIC* picture, const GSPixelPoint& origin)
{
    // Leaves the rect unset, so SetPictureAt takes the picture's rectangle whole instead of
    // cutting it to an old one.
    InitRowViewOverMask(view, nullptr);
    view.SetPictureAt(picture, origin);
}

void InitRowViewAtWithMask(PictureRowView& view, const PIC* picture, const GSPixelPoint& origin,
                           const PIC* mask)
{
    InitRowViewAt(view, picture, origin);
    // Must follow InitRowViewAt, which clears the mask.
    view.SetMask(mask);
}

void DestroyPictureRowView(PictureRowView& view)
{
    view.Destroy();
}
