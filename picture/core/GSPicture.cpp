/*
 * Manages which colour and mask handles a picture uses and which of them it must free. The
 * pointers in use are kept apart from the owned handles: when the two are equal the picture frees
 * the handle, otherwise the handle is borrowed and its owner must outlive this picture.
 * Construction, assignment, Allocate and SetPictures go through Clear first, so a profile has to
 * be set after the pictures. SetProfile also needs the colour picture in place, since it checks
 * the profile against that picture's type.
 */
#include "picture/core/GSPicture.h"

#include "colour/icc/GSICCProfile.h"

#include <new>

namespace {

// A new handle sharing the given handle's store; null when none can be made.
PIC* NewSharingHandle(const PIC* picture)
{
    PIC* handle = new (std::nothrow) PIC();
    if (handle && picture)
        (void)handle->ShareFrom(*picture); // ShareFrom always answers 0
    return handle;
}

} // namespace

GSPicture::GSPicture(PIC* colour, PIC* mask, bool copy)
{
    (void)SetPictures(colour, mask, copy, false); // always 0
}

GSPicture::GSPicture(std::int32_t type, const GSPixelPoint& size, bool withMask)
{
    // A constructor cannot report: a picture that cannot be made stays empty (NewPicture is the
    // form that answers null instead).
    (void)Allocate(type, size, withMask);
}

// Assignment begins with Clear, which works here because the default member initialisers have
// already made every pointer null.
GSPicture::GSPicture(const GSPicture& other)
{
    *this = other;
}

GSPicture& GSPicture::operator=(const GSPicture& other)
{
    // Without this test Clear would free the handles about to be shared.
    if (&other == this)
        return *this;
    Clear();
    // The other picture's owned pointer is never copied, as it would dangle once that picture is
    // cleared. An owned handle that is not the one in use is not carried over.
    if (other.m_ownedColor && other.m_color == other.m_ownedColor) {
        m_ownedColor = NewSharingHandle(other.m_ownedColor);
        m_color = m_ownedColor;
    } else {
        m_color = other.m_color;
    }
    if (other.m_ownedMask && other.m_mask == other.m_ownedMask) {
        m_ownedMask = NewSharingHandle(other.m_ownedMask);
        m_mask = m_ownedMask;
    } else {
        m_mask = other.m_mask;
    }
    AssignRetained(m_profile, other.m_profile);
    return *this;
}

GSPicture::~GSPicture()
{
    Clear();
}

void GSPicture::Clear()
{
    delete m_ownedColor;
    delete m_ownedMask;
    m_ownedColor = nullptr;
    m_ownedMask = nullptr;
    m_color = nullptr;
    m_mask = nullptr;
    ReleaseObjectField(m_profile);
}

void GSPicture::DropMask()
{
    delete m_ownedMask;
    m_ownedMask = nullptr;
    m_mask = nullptr;
}

GSStatus GSPicture::Allocate(std::int32_t type, const GSPixelPoint& size, bool withMask)
{
    Clear();
    m_ownedColor = new (std::nothrow) PIC();
    if (!m_ownedColor)
        return 1;
    m_color = m_ownedColor;
    if (m_ownedColor->Create(type, size, 1, 1) != 0)
        return 1;
    if (withMask) {
        m_ownedMask = new (std::nothrow) PIC();
        if (!m_ownedMask || m_ownedMask->Create(BitDepthFlagsOfType(type), size, 1, 1) != 0)
            return 1;
        // Set only after Create succeeds, so a failed mask returns 1 with the colour picture in
        // place and HasMask false.
        m_mask = m_ownedMask;
    }
    return 0;
}

GSStatus GSPicture::SetPictures(PIC* colour, PIC* mask, bool copy, bool dropMismatchedMask)
{
    Clear();
    bool takeMask = mask && mask->HasStore();
    if (copy) {
        if (colour) {
            m_ownedColor = NewSharingHandle(colour);
            m_color = m_ownedColor;
        }
        if (takeMask) {
            m_ownedMask = NewSharingHandle(mask);
            m_mask = m_ownedMask;
        }
    } else {
        m_color = colour;
        m_mask = takeMask ? mask : nullptr;
    }
    // An owned mask is only put out of use here and stays allocated until it is replaced or
    // cleared. A 100 x 80 colour with a 100 x 79 mask ends with HasMask false.
    if (dropMismatchedMask && m_mask && m_color && m_mask->GetSize() != m_color->GetSize())
        m_mask = nullptr;
    return 0;
}

void GSPicture::SetOwnedColor(const PIC* picture)
{
    if (!picture) {
        // Compared before the delete, so that the pointer in use does not dangle; a borrowed
        // colour stays.
        if (m_color == m_ownedColor)
            m_color = nullptr;
        delete m_ownedColor;
        m_ownedColor = nullptr;
        return;
    }
    // An existing handle is reused, so a colour pointer already aimed at it stays valid. A new one
    // comes into use only through SetColorPointer.
    if (!m_ownedColor)
        m_ownedColor = new (std::nothrow) PIC();
    if (m_ownedColor)
        (void)m_ownedColor->ShareFrom(*picture); // ShareFrom always answers 0
}

void GSPicture::SetOwnedMask(const PIC* picture)
{
    if (!picture) {
        if (m_mask == m_ownedMask)
            m_mask = nullptr;
        delete m_ownedMask;
        m_ownedMask = nullptr;
        return;
    }
    if (!m_ownedMask)
        m_ownedMask = new (std::nothrow) PIC();
    if (m_ownedMask)
        (void)m_ownedMask->ShareFrom(*picture); // ShareFrom always answers 0
}

void GSPicture::SetProfile(GSICCProfile* profile)
{
    if (!profile) {
        ReleaseObjectField(m_profile);
        return;
    }
    if (!m_color)
        return;
    // Bitmaps, hue models, n-channel and the 15- and 16-bit screen types take no profile.
    std::uint32_t wanted = ICCColorSpaceForPictureType(m_color->GetType(), false);
    // A mismatch keeps the profile set earlier.
    if (wanted == 0 || profile->GetColorSpace() != wanted)
        return;
    AssignRetained(m_profile, profile);
}

GSPicture* NewPicture(std::int32_t type, const GSPixelPoint& size, bool withMask)
{
    auto* picture = new (std::nothrow) GSPicture();
    if (!picture)
        return nullptr;
    // Only a missing colour handle answers null: pixels that cannot be made leave the picture
    // empty, as the constructor does.
    (void)picture->Allocate(type, size, withMask);
    // Tests the handle, not the status, so a caller can receive a picture whose pixels or mask
    // could not be made.
    if (!picture->GetOwnedColor()) {
        delete picture;
        return nullptr;
    }
    return picture;
}

GSPicture* NewPictureOver(PIC* colour, PIC* mask)
{
    if (!colour)
        return nullptr;
    return new (std::nothrow) GSPicture(colour, mask, false);
}
