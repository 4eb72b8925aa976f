#pragma once
// The font catalogue: the process's list of installed font families and their faces, built from
// fontconfig on first use (outside the worker pool), kept sorted by family name ignoring case,
// and refreshed by merging a fresh list into it when a refresh was requested.
//
// One plain, non-recursive lock guards the catalogue's contents while it loads or merges and
// during every search that font resolution, PostScript-name look-ups, fallback search and stored
// fonts make. Code that runs under the lock never loads the catalogue and never takes the lock
// again. Faces and families that leave the catalogue stay alive while a font holds them.

#include "fonts/catalogue/GSFontInfo.h"

#include <mutex>

// The catalogue as it is (not loaded).
GSFontFamilyArray& GetCatalogue();
// The catalogue after LoadCatalogue.
GSFontFamilyArray& GetLoadedCatalogue();
// Builds the catalogue when empty, or merges a fresh enumeration into it when a refresh was
// requested. Does nothing on a worker thread of the pool or while a load is running.
void LoadCatalogue();
// Marks the catalogue stale (the installed fonts changed).
void RequestRefresh();
// Appends the installed families to an array (families and faces in the system's order).
void EnumerateFonts(GSFontFamilyArray& target);
// Loads the catalogue, then the details of every face.
void PreloadDetails();
std::mutex& GetCatalogueLock();

// Under the lock: the face with that PostScript name (ASCII case ignored); it replaces the
// caller's reference (retained) and the outputs given receive its weight, stretch and italic bit.
GSFontInfo* LookupPostScriptName(const GSString& name, std::int32_t* weight, std::int32_t* stretch,
                                 std::int32_t* italic, GSFontInfo*& face);

// A face of the catalogue that covers a character and resembles a face (its weight, stretch,
// style flags, style name and vertical writing; without a face weight 400, stretch 500,
// upright): the first family, in catalogue order, whose face of that style covers it. It
// replaces the caller's reference (retained); null when none does.
GSFontInfo* FindFallbackFace(GSFontInfo* face, std::uint32_t character, GSFontInfo*& result);

// The catalogue's default face for a request: the face nearest the weight, stretch and italic
// bit in the family of the desktop's interface font, else in the first family of the
// catalogue that has one; null for an empty catalogue. The caller holds the lock.
GSFontInfo* FindDefaultFaceUnlocked(std::int32_t weight, std::int32_t stretch, std::int32_t italic);
// The family that stands in for a missing family name: the family fontconfig substitutes for
// it when the catalogue has that one, else the family of the default face. The caller holds the
// lock.
GSFontFamily* FindSubstituteFamilyUnlocked(const GSString& name);

// Drops the catalogue (tests that change the installed fonts start from an empty catalogue).
void ResetCatalogue();
