#pragma once
// The icon record of a bitmap identifier: a picture named by a number (negative numbers name the
// built-in interface pictures, others the program's bitmap resources), by a file name, given as a
// picture, or a colour. The record draws what it names fitted and centred into a rectangle.
//
// Icon and bitmap handles of the operating system do not exist here: a picture takes their place.

#include "colour/value/GSColor.h"
#include "drawing/core/GSDrawing.h"
#include "foundation/string/GSString.h"
#include "picture/core/PIC.h"

#include <cstdint>

// The rectangle a picture of the size takes when it is centred in the rectangle at its own size,
// scaled down (keeping its aspect ratio, never up) when it does not fit; empty for an empty size
// or rectangle.
GSIntRect FitSizeInRect(const GSPixelPoint& size, const GSIntRect& rect);
GSIntRect FitPictureInRect(const PIC& picture, const GSIntRect& rect);

class GSIconRecord
{
public:
    // Draw flags.
    enum : std::int32_t {
        kDrawEnabled = 0x1,
        kDrawColorMode1 = 0x4,
        kDrawColorMode2 = 0x8,
        kDrawOption = 0x10,
    };

    GSIconRecord();
    GSIconRecord(const GSIconRecord& other);
    GSIconRecord& operator=(const GSIconRecord& other);
    ~GSIconRecord();

    // Empties both pictures, number 0, no name, the default (invisible) colour.
    void Clear();
    void SetNumber(std::int32_t number);
    void SetNumberAndColor(std::int32_t number, const GSColor& color);
    void SetFileName(const GSString& name);
    // Clears, then holds the picture (shared).
    void SetPicture(const PIC& picture);

    std::int32_t GetNumber() const { return m_number; }
    const GSString& GetFileName() const { return m_fileName; }
    const GSColor& GetColor() const { return m_color; }
    const PIC& GetHeldPicture() const { return m_picture; }

    // A number, a name, a visible colour or a picture with pixel data.
    bool IsSet() const;
    // With a number on this side: the numbers are equal. Otherwise: this record has no name, or
    // both names are equal. Pictures and colours are not compared.
    bool IsEqual(const GSIconRecord& other) const;

    // The picture the record shows: the held picture, else the bitmap resource of the number
    // (read once and kept); empty when there is none.
    const PIC& GetPicture() const;

    // Draws the picture fitted and centred into the rectangle, at full opacity with kDrawEnabled
    // and at half without; the selected (pressed) look moves it a pixel right and down. A colour
    // alone fills the rectangle. Returns the rectangle drawn, or the given one when nothing is.
    GSIntRect Draw(GSDrawing* drawing, const GSIntRect& rect, std::int16_t selected,
                   std::int32_t flags) const;

private:
    std::int32_t m_number = 0;
    GSString m_fileName;
    PIC m_picture;
    // The bitmap resource of the number, read on first use.
    mutable PIC m_secondPicture;
    mutable bool m_resourceTried = false;
    GSColor m_color;
};
