// Bitmap identifiers: what they hold, how they compare, draw and render, and the standard icon
// sizes.

#include "drawing/icons/GSBitmapID.h"

#include "fonts/system/GSScreenMetrics.h"

#include <algorithm>

namespace {

// Styles given with a picture number or file name keep their low 16 bits, sign-extended.
std::int32_t LowStyle(std::int32_t style)
{
    // The cut can change the sign: 0x10002 becomes 2, and 0xFFFF becomes -1.
    return std::int32_t(std::int16_t(style & 0xFFFF));
}

// Bounds the size table and the class search; the `3 - sizeClass` in RenderToPictures relies on
// the last class being 3.
constexpr std::int32_t kClassCount = 4;

} // namespace

GSBitmapID::GSBitmapID(std::int32_t pictureNumber, std::int32_t style)
    : m_index(pictureNumber), m_style(LowStyle(style))
{
    m_record.SetNumber(pictureNumber);
}

GSBitmapID::GSBitmapID(std::int32_t pictureNumber, const GSColor& color, std::int32_t style)
    : m_index(pictureNumber), m_style(LowStyle(style))
{
    m_record.SetNumberAndColor(pictureNumber, color);
}

GSBitmapID::GSBitmapID(GSImageList* imageList, std::int32_t index) : m_imageList(imageList), m_index(index)
{
    if (m_imageList)
        m_imageList->Retain();
}

GSBitmapID::GSBitmapID(const GSBitmapID& other)
{
    *this = other;
}

GSBitmapID& GSBitmapID::operator=(const GSBitmapID& other)
{
    // Without this test, Clear would empty the index and record that are about to be copied.
    if (this == &other)
        return *this;
    // Both sides may share one list; the other identifier still holds its own reference, so this
    // release cannot be the last.
    Clear();
    m_imageList = other.m_imageList;
    if (m_imageList)
        m_imageList->Retain();
    m_index = other.m_index;
    m_style = other.m_style;
    m_record = other.m_record;
    return *this;
}

GSBitmapID::~GSBitmapID()
{
    ReleaseImageList();
}

void GSBitmapID::ReleaseImageList()
{
    if (m_imageList) {
        m_imageList->Release();
        m_imageList = nullptr;
    }
}

void GSBitmapID::Clear()
{
    ReleaseImageList();
    m_index = 0;
    m_record.Clear();
}

void GSBitmapID::SetImageListEntry(GSImageList* imageList, std::int32_t index, std::int32_t style)
{
    // Retained first: the list may be the one this identifier lets go.
    if (imageList)
        imageList->Retain();
    Clear();
    m_imageList = imageList;
    m_index = index;
    // Stored in full, unlike the styles that pass through LowStyle.
    m_style = style;
}

void GSBitmapID::SetPicture(std::int32_t pictureNumber, std::int32_t style)
{
    Clear();
    m_index = pictureNumber;
    m_style = LowStyle(style);
    m_record.SetNumber(pictureNumber);
}

void GSBitmapID::SetPictureFile(const GSString& fileName, std::int32_t style)
{
    Clear();
    // The index stays 0 after Clear, so only the record tells two picture files apart.
    m_style = LowStyle(style);
    m_record.SetFileName(fileName);
}

void GSBitmapID::SetIconRecord(const GSIconRecord& record)
{
    // A caller may pass back what GetIconRecord returned; Clear would empty it before the copy.
    if (&record == &m_record)
        return;
    Clear();
    m_record = record;
}

bool GSBitmapID::IsSet() const
{
    return m_index != 0 || m_imageList != nullptr || m_record.IsSet();
}

bool GSBitmapID::operator==(const GSBitmapID& other) const
{
    return m_imageList == other.m_imageList && m_index == other.m_index && m_record.IsEqual(other.m_record);
}

std::int32_t GSBitmapID::GetIconDrawFlags(std::int16_t enabled, std::int32_t mode, std::int16_t option) const
{
    // A style of 2 always gives way to the caller's mode, so kDrawColorMode2 can only come from a
    // mode of 2.
    const std::int32_t effective = m_style == kStyleCallerMode ? mode : m_style;
    std::int32_t flags = 0;
    if (enabled)
        flags |= 0x1 | 0x2;
    if (option)
        flags |= GSIconRecord::kDrawOption;
    // Any other non-zero value, negative ones included, selects mode 1. Style 2 with mode 0 sets
    // neither colour flag.
    if (effective == 2)
        flags |= GSIconRecord::kDrawColorMode2;
    else if (effective != 0)
        flags |= GSIconRecord::kDrawColorMode1;
    return flags;
}

GSIntRect GSBitmapID::Draw(GSDrawing* drawing, const GSIntRect& rect, std::int16_t selected,
                           std::int16_t enabled, std::int32_t mode, std::int16_t option) const
{
    // An image list wins over a set record, and the style goes to it unresolved: enabled, mode and
    // option have no effect here.
    if (m_imageList)
        return m_imageList->DrawImage(drawing, m_index, m_style, rect, selected);
    if (m_record.IsSet())
        return m_record.Draw(drawing, rect, selected, GetIconDrawFlags(enabled, mode, option));
    return rect;
}

GSIntRect GSBitmapID::DrawWithFlags(GSDrawing* drawing, const GSIntRect& rect, std::int16_t selected,
                                    std::int32_t flags) const
{
    if (m_imageList)
        return m_imageList->DrawImage(drawing, m_index, m_style, rect, selected);
    if (m_record.IsSet())
        return m_record.Draw(drawing, rect, selected, flags);
    return rect;
}

GSStatus GSBitmapID::RenderToPictures(const GSPixelPoint& size, PIC* colour, PIC* mask) const
{
    if (!m_imageList)
        return 1;
    // The system list of the best fitting size that has the entry, trying smaller sizes in turn.
    const GSImageList* list = nullptr;
    // Classes run from large to small and system lists the other way, hence `3 - sizeClass`. At a
    // scale factor of 1, 40 x 64 gives class 2 and list 1; if the entry is absent there, class 3
    // and list 0 follow.
    std::int32_t sizeClass = FindStandardIconSizeClass(0, size);
    for (;;) {
        const GSImageList* system = GetSystemImageList(3 - sizeClass);
        if (system && system->HasImage(m_index)) {
            list = system;
            break;
        }
        if (sizeClass >= kClassCount - 1)
            break;
        // The search never returns a class below its start, so the class grows on each pass and
        // the loop ends at 3.
        sizeClass = FindStandardIconSizeClass(sizeClass + 1, size);
    }
    if (!list)
        list = m_imageList;
    // The requested size is passed on, not the size of the class found.
    return list->GetImagePictures(m_index, size, colour, mask);
}

std::int32_t GetStandardIconSize(std::int32_t sizeClass)
{
    static constexpr std::int32_t kLogical[kClassCount] = {256, 48, 32, 16};
    // Keeps the table index in range: -1 is treated as class 0, and 9 as class 3.
    const std::int32_t k = std::clamp(sizeClass, 0, kClassCount - 1);
    return k == 0 ? kLogical[0] : ScaleForUI(kLogical[k]);
}

std::int32_t FindStandardIconSizeClass(std::int32_t firstClass, const GSPixelPoint& size)
{
    if (firstClass >= kClassCount)
        return kClassCount - 1;
    // Icons are square, so the shorter side decides.
    const std::int32_t side = std::min(size.x, size.y);
    for (std::int32_t k = std::max(firstClass, 0); k < kClassCount; ++k)
        if (side >= GetStandardIconSize(k))
            return k;
    // Also the answer for sizes too small for every class, so the class returned may be larger
    // than the space given.
    return kClassCount - 1;
}

void FitStandardIconSize(GSPixelPoint& out, const GSPixelPoint& size)
{
    // Computed in full before the output is written, so both arguments may be the same object. At
    // a scale factor of 1, 50 x 60 gives 48 x 48, while 10 x 10 grows to 16 x 16.
    const std::int32_t side = GetStandardIconSize(FindStandardIconSizeClass(0, size));
    out = {side, side};
}
