#pragma once
// A bitmap identifier names one small picture of the interface (of a menu entry, an action, a
// button, a cell, a title bar or a file), either as an entry of an image list or through its icon
// record: a built-in picture by number, a picture file by name, a picture or a colour. It is a
// value: copies share the image list and have their own record.

#include "drawing/icons/GSIconRecord.h"
#include "drawing/icons/GSImageList.h"

#include <cstdint>

class GSBitmapID
{
public:
    // The style that takes the colour mode the caller passes when drawing.
    static constexpr std::int32_t kStyleCallerMode = 2;

    GSBitmapID() = default;
    // A built-in picture by number (held as the index and in the record).
    GSBitmapID(std::int32_t pictureNumber, std::int32_t style);
    GSBitmapID(std::int32_t pictureNumber, const GSColor& color, std::int32_t style);
    // An entry of an image list (retained while held).
    GSBitmapID(GSImageList* imageList, std::int32_t index);
    GSBitmapID(const GSBitmapID& other);
    GSBitmapID& operator=(const GSBitmapID& other);
    ~GSBitmapID();

    // Lets the image list go, index 0, empty record; the style stays.
    void Clear();
    void SetImageListEntry(GSImageList* imageList, std::int32_t index, std::int32_t style);
    void SetPicture(std::int32_t pictureNumber, std::int32_t style);
    void SetPictureFile(const GSString& fileName, std::int32_t style);
    void SetIconRecord(const GSIconRecord& record);

    GSImageList* GetImageList() const { return m_imageList; }
    std::int32_t GetIndex() const { return m_index; }
    std::int32_t GetStyle() const { return m_style; }
    const GSIconRecord& GetIconRecord() const { return m_record; }

    // A non-zero index, an image list, or a set icon record.
    bool IsSet() const;
    // The same image list object (or none), the same index and equal records; the style is not
    // compared.
    bool operator==(const GSBitmapID& other) const;
    bool operator!=(const GSBitmapID& other) const { return !(*this == other); }

    // The record's draw flags: enabled 0x3, option 0x10, and 0x8 for colour mode 2 or 0x4 for
    // mode 1, the mode being the given one when the style says so, else the style.
    std::int32_t GetIconDrawFlags(std::int16_t enabled, std::int32_t mode, std::int16_t option) const;

    // Draws the picture into the rectangle; the rectangle it occupies, or the given one when
    // nothing is drawn.
    GSIntRect Draw(GSDrawing* drawing, const GSIntRect& rect, std::int16_t selected, std::int16_t enabled,
                   std::int32_t mode, std::int16_t option) const;
    // The same with the record's draw flags given; an image list entry uses only `selected`.
    GSIntRect DrawWithFlags(GSDrawing* drawing, const GSIntRect& rect, std::int16_t selected,
                            std::int32_t flags) const;
    // Renders an image list entry at the best standard icon size for the size into a colour and
    // a mask picture, from the system list of that size when it has the entry, else from the
    // identifier's own list. 0, or 1 without an image list or when the list cannot render.
    [[nodiscard]] GSStatus RenderToPictures(const GSPixelPoint& size, PIC* colour, PIC* mask) const;

private:
    void ReleaseImageList();

    GSImageList* m_imageList = nullptr;
    std::int32_t m_index = 0;
    std::int32_t m_style = 0;
    GSIconRecord m_record;
};

// Standard icon sizes by class: 0 jumbo (256 pixels), 1 extra large (48), 2 large (32), 3 small
// (16); all but the first are logical pixels, scaled by the interface scale factor.
std::int32_t GetStandardIconSize(std::int32_t sizeClass);
// The first class from the given one whose size fits into the smaller side of the size; 3 when
// none fits or the first class is past the last.
std::int32_t FindStandardIconSizeClass(std::int32_t firstClass, const GSPixelPoint& size);
// Both sides: the size of the best fitting class.
void FitStandardIconSize(GSPixelPoint& out, const GSPixelPoint& size);
