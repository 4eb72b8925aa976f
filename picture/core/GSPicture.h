#pragma once
// GSPicture: the unit in which image works, filters, tools and the picture drawing back end hand
// pictures to each other: a colour picture, an optional grey mask of the same depth (one opacity
// sample per pixel; an empty mask handle counts as no mask) and an optional ICC profile. A light
// value, not reference counted. It either owns its handles (handles of its own that share the
// stores of those it was made from, so writes copy on write) or borrows the caller's handles
// (writes go through to the caller's pictures); a flag chooses at every construction.

#include "picture/core/PIC.h"

#include <cstdint>

class GSICCProfile;

class GSPicture
{
public:
    // ==== construction, ownership and profile ======================================================

    GSPicture() = default;
    // copy: handles of its own sharing the given stores; else the given handles borrowed. The mask
    // is taken only when it is given and has a store.
    GSPicture(PIC* colour, PIC* mask, bool copy);
    // New owned pictures of the type and size (OS-bitmap storage, white); with withMask an opaque
    // mask of the type's depth bits.
    GSPicture(std::int32_t type, const GSPixelPoint& size, bool withMask);
    // Owned handles become owned handles on the same stores, borrowed ones stay borrowed; the
    // profile is shared.
    GSPicture(const GSPicture& other);
    GSPicture& operator=(const GSPicture& other);
    virtual ~GSPicture();

    // Clear, then as the type-and-size constructor; 1 when the colour (or the wanted mask) could
    // not be created.
    GSStatus Allocate(std::int32_t type, const GSPixelPoint& size, bool withMask);
    // Clear, then as the (colour, mask, copy) constructor; with dropMismatchedMask a mask of
    // another size than the colour picture is not used. Returns 0.
    GSStatus SetPictures(PIC* colour, PIC* mask, bool copy, bool dropMismatchedMask);
    // Null frees the owned colour handle; otherwise it (allocated when missing) shares the given
    // store. The colour pointer is not changed.
    void SetOwnedColor(const PIC* picture);
    void SetOwnedMask(const PIC* picture);
    // Frees both owned handles, forgets colour and mask, releases the profile.
    void Clear();
    void DropMask();

    PIC* GetColor() const { return m_color; }
    PIC* GetMask() const { return m_mask; }
    PIC* GetOwnedColor() const { return m_ownedColor; }
    PIC* GetOwnedMask() const { return m_ownedMask; }
    // Points the colour (mask) at a handle: the owned one or a borrowed one.
    void SetColorPointer(PIC* colour) { m_color = colour; }
    void SetMaskPointer(PIC* mask) { m_mask = mask; }
    bool HasMask() const { return m_mask != nullptr; }

    // The profile (no reference taken), may be null.
    GSICCProfile* GetProfile() const { return m_profile; }
    // Takes the profile only when its colour space fits the colour picture's type (HIS and HSV
    // take none); without a colour picture only null. Otherwise nothing changes.
    void SetProfile(GSICCProfile* profile);

    // ==== queries, reading and filling ==============================================================

private:
    PIC* m_color = nullptr;
    PIC* m_mask = nullptr;
    PIC* m_ownedColor = nullptr;
    PIC* m_ownedMask = nullptr;
    GSICCProfile* m_profile = nullptr;
};

// A heap picture made as by the type-and-size constructor; null when its colour handle itself
// cannot be allocated.
GSPicture* NewPicture(std::int32_t type, const GSPixelPoint& size, bool withMask);
// A heap picture borrowing the handles (the mask when it has a store); null without colour.
GSPicture* NewPictureOver(PIC* colour, PIC* mask);
