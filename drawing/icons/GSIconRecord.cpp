// Icon records: what a number, a name, a picture or a colour shows, and how it is drawn.

#include "drawing/icons/GSIconRecord.h"

#include "geometry/points/GSRectHelpers.h"

#include <algorithm>
#include <cmath>

// Holds one icon source and draws it. Each setter empties the record first, so what the last
// setter gave is all that it holds. Draw asks GetPicture for the held picture or for the number's
// bitmap, which is loaded on first demand into mutable fields, then places it with
// FitPictureInRect and FitSizeInRect. Without a picture, a plain colour may fill the rectangle
// instead.
GSIntRect FitSizeInRect(const GSPixelPoint& size, const GSIntRect& rect)
{
    if (size.x <= 0 || size.y <= 0 || rect.width <= 0 || rect.height <= 0)
        return GSIntRect{};
    // The 1.0 stops enlargement. A 100 x 50 size in a 40 x 40 rectangle gives min(1, 0.4, 0.8) =
    // 0.4, so 40 x 20, placed 10 down.
    const double t = std::min({1.0, double(rect.width) / size.x, double(rect.height) / size.y});
    // At least one pixel stays: 1000 x 1 in 10 x 10 scales by 0.01, and the height would otherwise
    // round to 0.
    const std::int32_t w = std::max(1, std::int32_t(std::lround(size.x * t)));
    const std::int32_t h = std::max(1, std::int32_t(std::lround(size.y * t)));
    return GSIntRect{rect.x + (rect.width - w) / 2, rect.y + (rect.height - h) / 2, w, h};
}

GSIntRect FitPictureInRect(const PIC& picture, const GSIntRect& rect)
{
    if (picture.IsEmpty())
        return GSIntRect{};
    return FitSizeInRect(picture.GetSize(), rect);
}

GSIconRecord::GSIconRecord() : m_color(GSColor::Clear) {}

GSIconRecord::GSIconRecord(const GSIconRecord& other) : m_color(GSColor::Clear)
{
    *this = other;
}

GSIconRecord& GSIconRecord::operator=(const GSIconRecord& other)
{
    // Clear would wipe the source before it is copied.
    if (this == &other)
        return *this;
    Clear();
    m_number = other.m_number;
    m_fileName = other.m_fileName;
    m_picture = other.m_picture;
    m_secondPicture = other.m_secondPicture;
    // Travels with the loaded bitmap, so a copy does not load again, even after a failed try.
    m_resourceTried = other.m_resourceTried;
    m_color = other.m_color;
    return *this;
}

GSIconRecord::~GSIconRecord() = default;

void GSIconRecord::Clear()
{
    m_picture = PIC();
    m_secondPicture = PIC();
    m_resourceTried = false;
    m_number = 0;
    m_fileName = GSString();
    m_color = GSColor::Clear;
}

void GSIconRecord::SetNumber(std::int32_t number)
{
    Clear();
    m_number = number;
}

void GSIconRecord::SetNumberAndColor(std::int32_t number, const GSColor& color)
{
    Clear();
    m_number = number;
    m_color = color;
}

void GSIconRecord::SetFileName(const GSString& name)
{
    Clear();
    m_fileName = name;
}

void GSIconRecord::SetPicture(const PIC& picture)
{
    Clear();
    m_picture = picture;
}

bool GSIconRecord::IsSet() const
{
    // A number counts even when no bitmap exists for it, because nothing is loaded here.
    return m_number != 0 || m_fileName.HasText() || m_color.IsVisible() || !m_picture.IsEmpty();
}

bool GSIconRecord::IsEqual(const GSIconRecord& other) const
{
    if (m_number != 0)
        return m_number == other.m_number;
    return !m_fileName.HasText() || m_fileName.Compare(other.m_fileName) == 0;
}

const PIC& GSIconRecord::GetPicture() const
{
    if (!m_picture.IsEmpty())
        return m_picture;
    if (m_number != 0 && !m_resourceTried) {
        // Set before loading, so a failed number is not tried again at each draw.
        m_resourceTried = true;
        // A number the program has no bitmap for shows nothing.
        if (m_secondPicture.LoadBitmapResource(m_number) != 0)
            m_secondPicture = PIC();
    }
    return m_secondPicture;
}

GSIntRect GSIconRecord::Draw(GSDrawing* drawing, const GSIntRect& rect, std::int16_t selected,
                             std::int32_t flags) const
{
    if (!drawing)
        return rect;
    const PIC& picture = GetPicture();
    if (picture.IsEmpty()) {
        if (m_number == 0 && !m_fileName.HasText() && m_color.IsVisible() && !IsEmptyIntRect(rect)) {
            drawing->SetFillColor(m_color);
            drawing->FillRect(ToFloatRect(rect));
        }
        return rect;
    }
    GSIntRect target = FitPictureInRect(picture, rect);
    if (IsEmptyIntRect(target))
        return rect;
    // Shifted after fitting, so the picture may reach one pixel past the rectangle; the returned
    // rectangle includes the shift.
    if (selected) {
        target.x += 1;
        target.y += 1;
    }
    drawing->DrawPictureIntRect(picture, nullptr, target, nullptr, (flags & kDrawEnabled) ? 1.0f : 0.5f);
    return target;
}
