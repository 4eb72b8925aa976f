// Font faces through FreeType (tables, outlines) and HarfBuzz (characters, advances, boxes,
// shaping).

#include "fonts/system/GSSystemFace.h"

#include "fonts/opentype/GSFontDataSource.h"
#include "fonts/outlines/GSGlyphOutline.h"
#include "fonts/system/GSGlyphStrike.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H
#include FT_ADVANCES_H
#include FT_GLYPH_H
#include <hb-ot.h>
#include <hb.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <list>
#include <map>
#include <mutex>
#include <tuple>
#include <unordered_map>

namespace {

// ---- the FreeType library ---------------------------------------------------------------------------

// FreeType's library object is shared; creating and destroying faces goes through its lock.
struct FreeTypeLibrary
{
    // Work on a face that is already open takes that face's own ftLock instead, so threads drawing
    // with different faces do not wait for each other here.
    std::mutex lock;
    FT_Library library = nullptr;

    FreeTypeLibrary()
    {
        // With a null library GSSystemFace::Load answers failure, so a failed start of FreeType
        // shows up as fonts that do not open.
        if (FT_Init_FreeType(&library) != 0)
            library = nullptr;
    }
    ~FreeTypeLibrary()
    {
        if (library)
            FT_Done_FreeType(library);
    }
};

// Never destroyed: faces cached in other statics may be released after it at exit.
FreeTypeLibrary& Library()
{
    static FreeTypeLibrary* library = new FreeTypeLibrary;
    return *library;
}

// ---- the font file, mapped into memory ------------------------------------------------------------

struct FileMapping
{
    // Null while nothing is mapped; data and size are set together on success, which is what the
    // destructor relies on to unmap the right range.
    const unsigned char* data = nullptr;
    std::size_t size = 0;

    ~FileMapping()
    {
        if (data)
            munmap(const_cast<unsigned char*>(data), size);
    }

    // Expects an object that holds no mapping yet, as data and size are simply overwritten. On
    // failure both keep their initial values.
    bool Map(const std::string& path)
    {
        int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return false;
        struct stat info
        {
        };
        // An empty file is refused here because a mapping of length 0 is an error.
        bool ok = fstat(fd, &info) == 0 && info.st_size > 0;
        if (ok) {
            void* address =
                mmap(nullptr, static_cast<std::size_t>(info.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
            ok = address != MAP_FAILED;
            if (ok) {
                data = static_cast<const unsigned char*>(address);
                size = static_cast<std::size_t>(info.st_size);
            }
        }
        // The mapping stays valid after its descriptor is closed, so no descriptor is held per
        // open face.
        close(fd);
        return ok;
    }
};

// Each high byte is widened to 32 unsigned bits before its shift, so a first byte of 0x80 or more
// does not run into a sign bit. The bytes 00 01 00 00 give 65536.
std::uint32_t ReadBE32(const unsigned char* p)
{
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

// The bytes 01 F4 give 500.
std::uint16_t ReadBE16(const unsigned char* p)
{
    return static_cast<std::uint16_t>((p[0] << 8) | p[1]);
}

// ---- the shared faces ---------------------------------------------------------------------------------

// The faces opened recently, by file and index. Faces live as long as a user holds them; the
// cache keeps the last ones so that repeated creation of fonts does not reopen files.
struct FaceCache
{
    static constexpr std::size_t kCapacity = 64;
    std::mutex lock;
    // Most recently used first: Open moves a hit to the front and drops from the back once there
    // are more than kCapacity entries.
    std::list<std::pair<std::pair<std::string, std::int32_t>, std::shared_ptr<GSSystemFace>>> entries;
};

FaceCache& Faces()
{
    static FaceCache cache;
    return cache;
}

// A packed glyph box (four 16-bit values); all bits set marks a box not computed yet.
constexpr std::uint64_t kBoundsUnknown = ~std::uint64_t{0};
// An advance not asked for yet (HarfBuzz's advances are far smaller).
constexpr std::int32_t kAdvanceUnknown = std::numeric_limits<std::int32_t>::min();
// A character's glyph not asked for yet (glyph numbers are below 65536).
constexpr std::uint32_t kGlyphUnknown = ~std::uint32_t{0};

// The four values sit in 16-bit fields, xMin lowest. Clamping comes before narrowing, so 40000
// becomes 32767 and does not wrap to a negative number. Four values of -1 would equal
// kBoundsUnknown, which would merely make GetBounds compute that box again.
std::uint64_t PackBounds(const GSGlyphBounds& b)
{
    auto part = [](std::int32_t v) {
        v = std::clamp(v, -32768, 32767);
        // Going through 16 unsigned bits keeps a negative value's sign bits out of the
        // neighbouring fields: -2 becomes 0xFFFE.
        return static_cast<std::uint64_t>(static_cast<std::uint16_t>(v));
    };
    return part(b.xMin) | (part(b.yMin) << 16) | (part(b.xMax) << 32) | (part(b.yMax) << 48);
}

GSGlyphBounds UnpackBounds(std::uint64_t packed)
{
    auto part = [packed](int shift) {
        // The signed 16-bit cast brings the sign back: 0xFFFE reads as -2.
        return static_cast<std::int32_t>(static_cast<std::int16_t>(packed >> shift));
    };
    return {part(0), part(16), part(32), part(48)};
}

// ---- script runs ------------------------------------------------------------------------------------

// Decodes one UTF-8 character; invalid bytes count one byte each as U+FFFD.
std::uint32_t DecodeUTF8(const unsigned char* p, std::int64_t left, int& used)
{
    unsigned char lead = p[0];
    // One byte is consumed unless a whole sequence proves valid, so after a broken one decoding
    // resumes at the very next byte. The caller must pass at least one byte.
    used = 1;
    if (lead < 0x80)
        return lead;
    int n = lead >= 0xF0 && lead < 0xF5 ? 4 : (lead >= 0xE0 ? 3 : (lead >= 0xC2 && lead < 0xE0 ? 2 : 0));
    // A sequence cut off by the end of the text ends here, before a byte past it is read.
    if (n == 0 || n > left)
        return 0xFFFD;
    // The mask keeps the lead byte's payload: 0x1F, 0x0F or 0x07 for 2, 3 or 4 bytes. E2 82 AC
    // starts with 2, becomes 130 with the second byte and 8364 (U+20AC) with the third.
    std::uint32_t code = lead & (0x7F >> n);
    for (int i = 1; i < n; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0xFFFD;
        code = (code << 6) | (p[i] & 0x3F);
    }
    used = n;
    return code;
}

bool IsNeutralScript(hb_script_t script)
{
    // Characters of unknown script count as neutral too, so an unassigned code point does not
    // break a run in two.
    return script == HB_SCRIPT_COMMON || script == HB_SCRIPT_INHERITED || script == HB_SCRIPT_UNKNOWN;
}

struct ScriptRun
{
    // Byte offsets into the text, with end one past the run's last byte.
    std::int64_t start;
    std::int64_t end;
    hb_script_t script;
};

// Splits text into runs of one script: neutral characters (spaces, digits, punctuation,
// combining marks) join the run around them, leading ones the first real script.
std::vector<ScriptRun> SplitScripts(const char* text, std::int64_t length)
{
    std::vector<ScriptRun> runs;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    // ASCII text holds one script at most (its letters are Latin, the rest neutral): one run,
    // found without asking for each character's script.
    bool ascii = true, letters = false;
    for (std::int64_t pos = 0; pos < length && ascii; ++pos) {
        const unsigned char c = bytes[pos];
        ascii = c < 0x80;
        // Setting bit 0x20 folds upper case to lower, and the unsigned cast turns what lies below
        // 'a' into a large number: 'Q' gives 16, a letter, while '1' gives 208.
        letters = letters || static_cast<unsigned char>((c | 0x20) - 'a') < 26;
    }
    if (ascii) {
        if (length > 0)
            runs.push_back({0, length, letters ? HB_SCRIPT_LATIN : HB_SCRIPT_COMMON});
        return runs;
    }
    hb_unicode_funcs_t* unicode = hb_unicode_funcs_get_default();
    hb_script_t current = HB_SCRIPT_COMMON;
    std::int64_t runStart = 0;
    for (std::int64_t pos = 0; pos < length;) {
        int used = 1;
        std::uint32_t code = DecodeUTF8(bytes + pos, length - pos, used);
        hb_script_t script = hb_unicode_script(unicode, code);
        if (!IsNeutralScript(script)) {
            if (IsNeutralScript(current)) {
                // The neutral characters before the first real script are taken over: the run
                // keeps its start and only gains a script.
                current = script;
            } else if (script != current) {
                // The run ends where the new script's first character begins, so neutrals in
                // between stay with the earlier run. Two Latin letters, a space and three Cyrillic
                // letters of two bytes each give [0, 3) Latin and [3, 9) Cyrillic.
                runs.push_back({runStart, pos, current});
                runStart = pos;
                current = script;
            }
        }
        pos += used;
    }
    // The last run is still open here. Text made of neutral characters alone leaves as one run of
    // the common script.
    if (length > 0)
        runs.push_back({runStart, length, current});
    return runs;
}

// One shaping buffer per thread, reused.
hb_buffer_t* ThreadBuffer()
{
    // The buffer is freed when its thread ends. Sharing it between calls works because Shape
    // resets it before each run and copies the glyphs out before the next.
    struct Holder
    {
        hb_buffer_t* buffer = hb_buffer_create();
        ~Holder() { hb_buffer_destroy(buffer); }
    };
    thread_local Holder holder;
    return holder.buffer;
}

} // namespace

// What a face holds behind its const methods. The caches are mutable and guarded by a lock each,
// so a lookup in one does not wait for work in another; the face's methods hold at most one of
// these locks at a time.
struct GSSystemFace::Impl
{
    // FreeType and HarfBuzz both read the font from this memory without copying it, so it has to
    // outlive ftFace and blob.
    FileMapping mapping;
    FT_Face ftFace = nullptr;
    // Guards ftFace and loaded. A FreeType face has a single current size, transformation and
    // glyph slot, so setting the size, loading and reading the result must happen under one hold
    // of this lock.
    mutable std::mutex ftLock;
    hb_blob_t* blob = nullptr;
    hb_face_t* hbFace = nullptr;
    // Where the face's table directory starts: 0, or its offset in a collection file.
    std::int64_t directoryOffset = 0;
    // The length of the table directory in bytes, counted from directoryOffset.
    std::int64_t directorySize = 0;
    // One packed box per glyph, read and filled without a lock. Two threads may compute the same
    // box at once, but both store the same complete 64-bit value, so relaxed order is enough.
    std::unique_ptr<std::atomic<std::uint64_t>[]> bounds;
    std::int32_t boundsCount = 0;
    // The glyphs' advances (font units) once asked for; kAdvanceUnknown before.
    std::unique_ptr<std::atomic<std::int32_t>[]> advances;
    // The glyphs of the first 256 code points once asked for; kGlyphUnknown before.
    static constexpr std::uint32_t kKeptCodePoints = 256;
    mutable std::atomic<std::uint32_t> latinGlyphs[kKeptCodePoints];

    // The shaped texts kept, least recently used first.
    static constexpr std::size_t kShapeCacheEntries = 4096;
    static constexpr std::size_t kShapeCacheBytes = 4u << 20;
    mutable std::mutex shapeLock;
    // Holds its own copy of each key. An entry of shapes keeps the iterator to its place here, so
    // a hit moves to the end without a search; splicing leaves that iterator valid.
    mutable std::list<std::string> shapeOrder;
    mutable std::unordered_map<
        std::string, std::pair<std::shared_ptr<const GSShapedRun>, std::list<std::string>::iterator>>
        shapes;
    // The sum of key lengths and glyph bytes over the entries of shapes; it must change with each
    // insertion and removal, since the eviction in Shape goes by it.
    mutable std::size_t shapeBytes = 0;

    // The outlines at kOutlinePixelsPerEm kept so far, and their size in commands.
    static constexpr std::size_t kOutlineCacheCommands = 1u << 18;
    mutable std::mutex outlineLock;
    // Keyed by glyph alone because these outlines share one size. Shared ownership lets a caller
    // go on using an outline after the cache was emptied.
    mutable std::unordered_map<std::uint32_t, std::shared_ptr<const GSGlyphOutline>> outlines;
    mutable std::size_t outlineCommands = 0;

    // The strikes kept, the most recently asked for first.
    static constexpr std::size_t kStrikes = 8;
    mutable std::mutex strikeLock;
    // Shared ownership keeps a strike that is pushed out alive until its last user lets go of it.
    mutable std::list<std::shared_ptr<GSGlyphStrike>> strikes;

    // The higher layer's cache (see GetAttachedCache).
    mutable std::mutex attachedLock;
    // Untyped, so that this class need not know what the layer above keeps; the shared pointer
    // still destroys it correctly.
    mutable std::shared_ptr<void> attached;

    // The glyphs loaded for rendering (hinted or mapped, before the sub-pixel shift), by glyph and
    // strike map, under ftLock: the phases of a glyph are rendered from one load. At most
    // kLoadedGlyphs are kept; then they start again.
    using LoadedKey = std::tuple<std::uint32_t, double, double, double, double>;
    static constexpr std::size_t kLoadedGlyphs = 1024;
    // The map owns these FreeType glyphs through plain pointers: removing an entry without
    // FT_Done_Glyph would leak it, hence DropLoaded.
    mutable std::map<LoadedKey, FT_Glyph> loaded;

    // The caller holds ftLock, except in the destructor. Iterators into loaded are invalid
    // afterwards.
    void DropLoaded() const
    {
        for (auto& entry : loaded)
            FT_Done_Glyph(entry.second);
        loaded.clear();
    }
};

GSSystemFace::GSSystemFace(std::string path, std::int32_t index)
    : m_path(std::move(path)), m_index(index), m_impl(std::make_unique<Impl>())
{
}

// What reads the mapped file is released in this body; the mapping itself goes afterwards,
// together with m_impl. The null checks let this also clean up after a Load that stopped halfway.
GSSystemFace::~GSSystemFace()
{
    if (m_hbFont)
        hb_font_destroy(m_hbFont);
    if (m_impl->hbFace)
        hb_face_destroy(m_impl->hbFace);
    if (m_impl->blob)
        hb_blob_destroy(m_impl->blob);
    // No ftLock is needed, since no other user of the face is left. The glyphs go while FreeType's
    // library still exists.
    m_impl->DropLoaded();
    if (m_impl->ftFace) {
        FreeTypeLibrary& library = Library();
        std::lock_guard<std::mutex> guard(library.lock);
        FT_Done_Face(m_impl->ftFace);
    }
}

// Looks in the cache, loads without holding its lock so that a slow file does not stop other
// threads, then looks again before inserting. Two threads opening the same font thus end up with
// the same face.
std::shared_ptr<GSSystemFace> GSSystemFace::Open(const std::string& path, std::int32_t index)
{
    FaceCache& cache = Faces();
    auto key = std::make_pair(path, index);
    {
        std::lock_guard<std::mutex> guard(cache.lock);
        for (auto it = cache.entries.begin(); it != cache.entries.end(); ++it) {
            if (it->first == key) {
                cache.entries.splice(cache.entries.begin(), cache.entries, it);
                return it->second;
            }
        }
    }
    std::shared_ptr<GSSystemFace> face(new GSSystemFace(path, index));
    // A failure is not remembered: the next request tries the file again.
    if (face->Load() != 0)
        return nullptr;
    std::lock_guard<std::mutex> guard(cache.lock);
    for (auto& entry : cache.entries)
        if (entry.first == key)
            return entry.second; // another thread opened it meanwhile
    cache.entries.emplace_front(key, face);
    // If the cache was the last holder, the face is destroyed right here and takes the FreeType
    // library's lock inside the cache's lock. Code that holds the library's lock must therefore
    // not call Open.
    if (cache.entries.size() > FaceCache::kCapacity)
        cache.entries.pop_back();
    return face;
}

namespace {

std::atomic<std::uint64_t> g_fontsGeneration{1};

} // namespace

std::uint64_t GSSystemFace::FontsGeneration()
{
    // A caller that keeps this number beside something derived from the fonts can compare it later
    // to learn that the fonts changed since.
    return g_fontsGeneration.load(std::memory_order_acquire);
}

void GSSystemFace::NoteFontsChanged()
{
    g_fontsGeneration.fetch_add(1, std::memory_order_acq_rel);
}

void GSSystemFace::ClearCache()
{
    NoteFontsChanged();
    FaceCache& cache = Faces();
    // Declared outside the locked block so that the faces are destroyed after the lock is
    // released. Faces still held elsewhere stay open and usable; they are just no longer found by
    // Open.
    std::list<std::pair<std::pair<std::string, std::int32_t>, std::shared_ptr<GSSystemFace>>> dropped;
    {
        std::lock_guard<std::mutex> guard(cache.lock);
        dropped.swap(cache.entries);
    }
}

// Opens the file, reads the tables' values, then sets up HarfBuzz and the empty caches. It must
// finish before the face is shared, as it uses ftFace without ftLock. A failure returns at once
// and leaves the clean-up to the destructor.
GSStatus GSSystemFace::Load()
{
    Impl& impl = *m_impl;
    if (!impl.mapping.Map(m_path))
        return 1;
    FreeTypeLibrary& library = Library();
    {
        std::lock_guard<std::mutex> guard(library.lock);
        if (!library.library ||
            FT_New_Memory_Face(library.library, impl.mapping.data, static_cast<FT_Long>(impl.mapping.size),
                               m_index, &impl.ftFace) != 0) {
            // Keeps the destructor from closing a face that was not opened.
            impl.ftFace = nullptr;
            return 1;
        }
    }
    FT_Face face = impl.ftFace;
    // Bitmap-only fonts and formats without an sfnt table directory are refused, because what
    // follows needs both tables and outlines.
    if (!FT_IS_SFNT(face) || !FT_IS_SCALABLE(face))
        return 1;

    // The face's own table directory: in a collection its offset comes from the header.
    const unsigned char* data = impl.mapping.data;
    std::size_t size = impl.mapping.size;
    std::int64_t directory = 0;
    // A collection starts with its tag and version, the face count at byte 8 and one 4-byte offset
    // per face from byte 12.
    if (size >= 12 && std::memcmp(data, "ttcf", 4) == 0) {
        std::uint32_t count = ReadBE32(data + 8);
        // The low 16 bits of the index number the face and the high bits a named instance, as
        // FreeType counts them: 0x00020001 is instance 2 of face 1.
        std::uint32_t faceNumber = static_cast<std::uint32_t>(m_index) & 0xFFFF;
        // Reckoned in 64 bits so that it cannot wrap. Face 1 needs 12 + 4 + 4 = 20 bytes of file.
        if (faceNumber >= count || 12 + 4 * std::uint64_t{faceNumber} + 4 > size)
            return 1;
        directory = ReadBE32(data + 12 + 4 * faceNumber);
    }
    // The 12-byte directory header must lie inside the file, because its table count is read next.
    if (directory < 0 || static_cast<std::uint64_t>(directory) + 12 > size)
        return 1;
    impl.directoryOffset = directory;
    // The header's 12 bytes and 16 for each table: 10 tables make 172.
    impl.directorySize = 12 + 16 * std::int64_t{ReadBE16(data + directory + 4)};

    GSFaceTables& t = m_tables;
    t.numGlyphs = static_cast<std::int32_t>(face->num_glyphs);
    t.unitsPerEm = face->units_per_EM;
    if (auto* head = static_cast<TT_Header*>(FT_Get_Sfnt_Table(face, FT_SFNT_HEAD)))
        t.macStyle = head->Mac_Style;
    if (auto* hhea = static_cast<TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA))) {
        t.hheaAscender = hhea->Ascender;
        t.hheaDescender = hhea->Descender;
        t.hheaLineGap = hhea->Line_Gap;
        t.advanceWidthMax = hhea->advance_Width_Max;
    }
    auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    // FreeType reports a missing OS/2 table with version 0xFFFF. hasOS2 then stays false, which
    // also brings in the measured average below.
    if (os2 && os2->version != 0xFFFF) {
        t.hasOS2 = true;
        t.winAscent = os2->usWinAscent;
        t.winDescent = os2->usWinDescent;
        t.xAvgCharWidth = os2->xAvgCharWidth;
        t.weightClass = os2->usWeightClass;
        t.firstChar = os2->usFirstCharIndex;
        t.lastChar = os2->usLastCharIndex;
        t.familyClass = os2->sFamilyClass;
        std::memcpy(t.panose, os2->panose, sizeof t.panose);
        t.fsSelection = os2->fsSelection;
        t.typoAscender = os2->sTypoAscender;
        t.typoDescender = os2->sTypoDescender;
        t.typoLineGap = os2->sTypoLineGap;
        // The two characters were added to the table in version 2; for older ones the fields keep
        // their defaults.
        if (os2->version >= 2) {
            t.defaultChar = os2->usDefaultChar;
            t.breakChar = os2->usBreakChar;
        }
    }
    if (auto* post = static_cast<TT_Postscript*>(FT_Get_Sfnt_Table(face, FT_SFNT_POST))) {
        t.underlinePosition = post->underlinePosition;
        t.underlineThickness = post->underlineThickness;
        t.fixedPitch = post->isFixedPitch != 0;
    }
    // Platform 3 with encoding 0 is the Microsoft symbol encoding.
    for (int i = 0; i < face->num_charmaps; ++i)
        if (face->charmaps[i]->platform_id == 3 && face->charmaps[i]->encoding_id == 0)
            t.symbolMap = true;
    // Where the font states no usable average width, the mean of its positive advances is taken in
    // font units: advances of 500, 600 and 0 give 550, as the 0 of a combining mark does not
    // count.
    if ((!t.hasOS2 || t.xAvgCharWidth <= 0) && t.numGlyphs > 0) {
        std::vector<FT_Fixed> advances(static_cast<std::size_t>(t.numGlyphs));
        if (FT_Get_Advances(face, 0, static_cast<FT_UInt>(t.numGlyphs), FT_LOAD_NO_SCALE, advances.data()) ==
            0) {
            std::int64_t sum = 0, n = 0;
            for (FT_Fixed advance : advances)
                if (advance > 0) {
                    sum += advance;
                    ++n;
                }
            t.averageAdvance = n > 0 ? static_cast<std::int32_t>(sum / n) : 0;
        }
    }

    // Read-only mode without a destroy callback: HarfBuzz reads the mapping in place and leaves
    // releasing it to this class.
    impl.blob = hb_blob_create(reinterpret_cast<const char*>(data), static_cast<unsigned>(size),
                               HB_MEMORY_MODE_READONLY, nullptr, nullptr);
    impl.hbFace = hb_face_create(impl.blob, static_cast<unsigned>(m_index) & 0xFFFF);
    m_hbFont = hb_font_create(impl.hbFace);
    int upem = static_cast<int>(hb_face_get_upem(impl.hbFace));
    // With the scale equal to the units per em, HarfBuzz's advances, offsets and boxes come out in
    // font units.
    hb_font_set_scale(m_hbFont, upem, upem);
    // FreeType counts named instances from 1, with 0 for none, and HarfBuzz from 0, hence the
    // subtraction.
    if ((static_cast<std::uint32_t>(m_index) >> 16) != 0)
        hb_font_set_var_named_instance(m_hbFont, (static_cast<std::uint32_t>(m_index) >> 16) - 1);
    // From here on the font cannot change, which lets threads measure and shape with it at the
    // same time without a lock.
    hb_font_make_immutable(m_hbFont);

    impl.boundsCount = std::max(t.numGlyphs, 0);
    impl.bounds = std::make_unique<std::atomic<std::uint64_t>[]>(static_cast<std::size_t>(impl.boundsCount));
    for (std::atomic<std::uint32_t>& glyph : impl.latinGlyphs)
        glyph.store(kGlyphUnknown, std::memory_order_relaxed);
    impl.advances = std::make_unique<std::atomic<std::int32_t>[]>(static_cast<std::size_t>(impl.boundsCount));
    for (std::int32_t i = 0; i < impl.boundsCount; ++i) {
        // The markers must be in place before the first lookup, as a 0 would pass for a real
        // answer. Relaxed stores are enough because no other thread has the face yet.
        impl.bounds[static_cast<std::size_t>(i)].store(kBoundsUnknown, std::memory_order_relaxed);
        impl.advances[static_cast<std::size_t>(i)].store(kAdvanceUnknown, std::memory_order_relaxed);
    }
    return 0;
}

// Tag 0 means the whole font file. A table that cannot be found gives -1, which tells it apart
// from an empty one.
std::int64_t GSSystemFace::GetTableLength(std::uint32_t tag) const
{
    if (tag == 0)
        return static_cast<std::int64_t>(m_impl->mapping.size);
    std::lock_guard<std::mutex> guard(m_impl->ftLock);
    FT_ULong length = 0;
    // With no buffer and a length of 0 FreeType copies nothing and only reports the table's
    // length.
    if (FT_Load_Sfnt_Table(m_impl->ftFace, tag, 0, nullptr, &length) != 0)
        return -1;
    return static_cast<std::int64_t>(length);
}

GSStatus GSSystemFace::ReadTable(std::uint32_t tag, std::int64_t offset, std::int64_t count,
                                 void* buffer) const
{
    if (offset < 0 || count < 0 || (count > 0 && !buffer))
        return 1;
    // Takes and releases ftLock itself. The lock is not recursive, so this call has to come before
    // the guard further down.
    std::int64_t length = GetTableLength(tag);
    // The range is tested by subtraction, after offset is known to be within the table, so that
    // large values cannot overflow a sum. With length 100 and offset 90, a count of 10 passes and
    // 11 fails.
    if (length < 0 || offset > length || count > length - offset)
        return 1;
    if (count == 0)
        return 0;
    const Impl& impl = *m_impl;
    if (tag == 0)
        return CopyFaceFileBytes(
            impl.mapping.data, impl.mapping.size, static_cast<std::uint64_t>(impl.directoryOffset),
            impl.directoryOffset == 0 ? 0 : static_cast<std::uint64_t>(impl.directorySize), offset, count,
            buffer);
    std::lock_guard<std::mutex> guard(impl.ftLock);
    FT_ULong n = static_cast<FT_ULong>(count);
    if (FT_Load_Sfnt_Table(impl.ftFace, tag, static_cast<FT_Long>(offset), static_cast<FT_Byte*>(buffer),
                           &n) != 0)
        return 1;
    return 0;
}

std::uint32_t GSSystemFace::GetGlyph(std::uint32_t codePoint) const
{
    // The first code points (most of what is measured) are kept once HarfBuzz mapped them.
    std::atomic<std::uint32_t>* kept =
        codePoint < Impl::kKeptCodePoints ? &m_impl->latinGlyphs[codePoint] : nullptr;
    if (kept) {
        std::uint32_t glyph = kept->load(std::memory_order_relaxed);
        if (glyph != kGlyphUnknown)
            return glyph;
    }
    hb_codepoint_t glyph = 0;
    // An unmapped character becomes glyph 0, the font's missing glyph. That answer is kept as
    // well, so it is not looked up again.
    if (!hb_font_get_nominal_glyph(m_hbFont, codePoint, &glyph))
        glyph = 0;
    if (kept)
        kept->store(glyph, std::memory_order_relaxed);
    return glyph;
}

std::int32_t GSSystemFace::GetAdvance(std::uint32_t glyph) const
{
    // Measuring asks for the same few advances over and over: each is kept once HarfBuzz gave it.
    const Impl& impl = *m_impl;
    // A glyph number past the table has no slot, so HarfBuzz is asked directly and nothing is
    // kept.
    if (glyph >= static_cast<std::uint32_t>(impl.boundsCount))
        return hb_font_get_glyph_h_advance(m_hbFont, glyph);
    std::int32_t advance = impl.advances[glyph].load(std::memory_order_relaxed);
    if (advance == kAdvanceUnknown) {
        advance = hb_font_get_glyph_h_advance(m_hbFont, glyph);
        impl.advances[glyph].store(advance, std::memory_order_relaxed);
    }
    return advance;
}

// The box is in font units with y up. A glyph without extents gets the default box, which is kept
// like the others.
GSGlyphBounds GSSystemFace::GetBounds(std::uint32_t glyph) const
{
    const Impl& impl = *m_impl;
    bool cached = glyph < static_cast<std::uint32_t>(impl.boundsCount);
    if (cached) {
        std::uint64_t packed = impl.bounds[glyph].load(std::memory_order_relaxed);
        if (packed != kBoundsUnknown)
            return UnpackBounds(packed);
    }
    GSGlyphBounds bounds;
    hb_glyph_extents_t extents{};
    if (hb_font_get_glyph_extents(m_hbFont, glyph, &extents)) {
        bounds.xMin = extents.x_bearing;
        bounds.xMax = extents.x_bearing + extents.width;
        bounds.yMax = extents.y_bearing;
        // HarfBuzz measures height downwards from the top edge, so it is normally negative: a
        // bearing of 700 and a height of -900 give yMin -200.
        bounds.yMin = extents.y_bearing + extents.height;
        if (bounds.IsEmpty())
            bounds = GSGlyphBounds();
    }
    if (cached)
        impl.bounds[glyph].store(PackBounds(bounds), std::memory_order_relaxed);
    return bounds;
}

namespace {

// The state FreeType hands back to the four callbacks below, which turn its outline segments into
// outline commands.
struct OutlineSink
{
    GSGlyphOutline* outline;
    float xScale;
    float dx;
    float dy;
    // FreeType announces where a contour starts but not where it ends, so this remembers that a
    // Close is still owed.
    bool open = false;

    // FreeType's coordinates are 64ths of a pixel with y up; the outline wants pixels with y down.
    // With xScale 1, dx 0 and dy 20, the point (640, 128) lands at (10, 18).
    float X(const FT_Vector* v) const { return xScale * static_cast<float>(v->x) / 64.0f + dx; }
    float Y(const FT_Vector* v) const { return -static_cast<float>(v->y) / 64.0f + dy; }
};

int SinkMove(const FT_Vector* to, void* user)
{
    auto* sink = static_cast<OutlineSink*>(user);
    // The start of a contour closes the one before; AppendOutline closes the last.
    if (sink->open)
        sink->outline->Close();
    sink->outline->MoveTo(sink->X(to), sink->Y(to));
    sink->open = true;
    // A value other than 0 from a callback would stop FT_Outline_Decompose.
    return 0;
}

int SinkLine(const FT_Vector* to, void* user)
{
    auto* sink = static_cast<OutlineSink*>(user);
    sink->outline->LineTo(sink->X(to), sink->Y(to));
    return 0;
}

int SinkConic(const FT_Vector* control, const FT_Vector* to, void* user)
{
    auto* sink = static_cast<OutlineSink*>(user);
    sink->outline->QuadraticTo(sink->X(control), sink->Y(control), sink->X(to), sink->Y(to));
    return 0;
}

int SinkCubic(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user)
{
    auto* sink = static_cast<OutlineSink*>(user);
    sink->outline->CubicTo(sink->X(c1), sink->Y(c1), sink->X(c2), sink->Y(c2), sink->X(to), sink->Y(to));
    return 0;
}

} // namespace

// Adds the glyph's contours to whatever the outline already holds, scaled in x by xScale and then
// moved by (dx, dy). A glyph without contours, such as a space, succeeds and adds nothing. If
// decomposing fails midway, the contours added so far stay in the outline.
GSStatus GSSystemFace::AppendOutline(std::uint32_t glyph, std::int32_t ppem, float xScale, float dx, float dy,
                                     GSGlyphOutline& outline) const
{
    if (ppem <= 0)
        return 1;
    std::lock_guard<std::mutex> guard(m_impl->ftLock);
    FT_Face face = m_impl->ftFace;
    // Set on each call, as RenderGlyph and other sizes leave their own size on the shared face.
    if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(ppem)) != 0)
        return 1;
    // Unhinted, so the shape is not fitted to this size's pixel grid, and without embedded
    // bitmaps, which have no contours.
    if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0)
        return 1;
    if (face->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
        return 1;
    OutlineSink sink{&outline, xScale, dx, dy};
    FT_Outline_Funcs funcs{};
    funcs.move_to = SinkMove;
    funcs.line_to = SinkLine;
    funcs.conic_to = SinkConic;
    funcs.cubic_to = SinkCubic;
    if (FT_Outline_Decompose(&face->glyph->outline, &funcs, &sink) != 0)
        return 1;
    if (sink.open)
        outline.Close();
    return 0;
}

// The outline is built outside outlineLock, so a slow glyph does not hold up lookups of kept ones.
// A glyph that fails answers null and is tried again next time.
std::shared_ptr<const GSGlyphOutline> GSSystemFace::GetOutline(std::uint32_t glyph) const
{
    const Impl& impl = *m_impl;
    {
        std::lock_guard<std::mutex> guard(impl.outlineLock);
        auto found = impl.outlines.find(glyph);
        if (found != impl.outlines.end())
            return found->second;
    }
    auto outline = std::make_shared<GSGlyphOutline>();
    if (AppendOutline(glyph, kOutlinePixelsPerEm, 1.0f, 0.0f, 0.0f, *outline) != 0)
        return nullptr;
    std::lock_guard<std::mutex> guard(impl.outlineLock);
    // The cache is emptied as a whole once the new outline would pass the limit; outlines handed
    // out earlier live on with their holders.
    if (impl.outlineCommands + outline->CommandCount() > Impl::kOutlineCacheCommands) {
        impl.outlines.clear();
        impl.outlineCommands = 0;
    }
    // If another thread stored the glyph meanwhile, emplace keeps that outline and it is the one
    // returned.
    auto [it, inserted] = impl.outlines.emplace(glyph, std::move(outline));
    // The extra 1 makes an outline without commands count too, so that entries for blank glyphs
    // cannot pile up uncounted.
    if (inserted)
        impl.outlineCommands += it->second->CommandCount() + 1;
    return it->second;
}

std::shared_ptr<GSGlyphStrike> GSSystemFace::GetStrike(double a, double b, double c, double d) const
{
    const Impl& impl = *m_impl;
    std::lock_guard<std::mutex> guard(impl.strikeLock);
    for (auto it = impl.strikes.begin(); it != impl.strikes.end(); ++it) {
        // HasMap compares quantised elements, so 12.0001 finds the strike made for 12: both round
        // to 12288 / 1024.
        if ((*it)->HasMap(a, b, c, d)) {
            impl.strikes.splice(impl.strikes.begin(), impl.strikes, it);
            return impl.strikes.front();
        }
    }
    // The strike keeps a reference to this face without owning it, so whoever holds the strike
    // must hold the face too. No glyph is rendered yet.
    impl.strikes.push_front(std::make_shared<GSGlyphStrike>(*this, a, b, c, d));
    if (impl.strikes.size() > Impl::kStrikes)
        impl.strikes.pop_back();
    return impl.strikes.front();
}

// Empties the caches one after another, each under its own lock, so other threads may refill one
// while the next is cleared. The kept glyph numbers, advances and boxes stay, as they take a fixed
// amount of memory and do not change for an open face.
void GSSystemFace::ClearGlyphCaches() const
{
    const Impl& impl = *m_impl;
    {
        std::lock_guard<std::mutex> guard(impl.outlineLock);
        impl.outlines.clear();
        impl.outlineCommands = 0;
    }
    {
        std::lock_guard<std::mutex> guard(impl.ftLock);
        impl.DropLoaded();
    }
    {
        std::lock_guard<std::mutex> guard(impl.strikeLock);
        impl.strikes.clear();
    }
    {
        std::lock_guard<std::mutex> guard(impl.attachedLock);
        impl.attached.reset();
    }
    std::lock_guard<std::mutex> guard(impl.shapeLock);
    impl.shapes.clear();
    impl.shapeOrder.clear();
    impl.shapeBytes = 0;
}

// make runs under attachedLock, so threads asking at the same time get the same object. It must
// not call back into this method or ClearGlyphCaches for the same face, which would wait on that
// lock for good. A null make only looks.
std::shared_ptr<void> GSSystemFace::GetAttachedCache(std::shared_ptr<void> (*make)()) const
{
    const Impl& impl = *m_impl;
    std::lock_guard<std::mutex> guard(impl.attachedLock);
    if (!impl.attached && make)
        impl.attached = make();
    return impl.attached;
}

// Loads the glyph for the map or finds it loaded, checks the size it would have, renders it at the
// sub-pixel shift and copies the result into rows of the strike's layout. GSGlyphStrike calls this
// with its own lock held, so the strike's lock is taken before ftLock; nothing under ftLock may
// wait for a strike.
GSStatus GSSystemFace::RenderGlyph(std::uint32_t glyph, const double map[4], bool axisAligned, double dx,
                                   double dy, std::unique_ptr<std::uint8_t[]>& pixels,
                                   GSGlyphCoverage& coverage, std::size_t& bytes) const
{
    // Reset before the first return, since the strike adds bytes to its total whatever the status.
    bytes = 0;
    coverage = GSGlyphCoverage();
    const Impl& impl = *m_impl;
    std::lock_guard<std::mutex> guard(impl.ftLock);
    FT_Face face = impl.ftFace;
    // Pixels to 64ths of a pixel, rounded: 12.5 becomes 800.
    auto fixed26 = [](double v) { return static_cast<FT_F26Dot6>(std::lround(v * 64.0)); };
    // The phase is not part of the key, so the 16 sub-pixel positions of a glyph share one load.
    // The doubles may be compared exactly because the strike passes the same quantised map each
    // time.
    const Impl::LoadedKey key{glyph, map[0], map[1], map[2], map[3]};
    auto found = impl.loaded.find(key);
    if (found == impl.loaded.end()) {
        FT_Int32 flags = FT_LOAD_NO_BITMAP;
        if (axisAligned) {
            // Pixels per em in x and y: FreeType's own sizes, lightly hinted.
            FT_Set_Transform(face, nullptr, nullptr);
            // At 72 dots per inch a point is a pixel, so the sizes can be given in pixels.
            if (FT_Set_Char_Size(face, fixed26(map[0]), fixed26(map[3]), 72, 72) != 0)
                return 1;
            flags |= FT_LOAD_TARGET_LIGHT;
        } else {
            // The glyph is loaded at the em's height in pixels and mapped from there; FreeType's
            // matrix works on y-up coordinates: (x, y) -> (a x - c y, -b x + d y) / ppem.
            double ppem = std::max(1.0, std::round(std::hypot(map[2], map[3])));
            if (FT_Set_Char_Size(face, 0, fixed26(ppem), 72, 72) != 0)
                return 1;
            auto fixed16 = [ppem](double v) {
                // FreeType's matrix elements are 16.16 fixed point, so 1.02 becomes 66847.
                return static_cast<FT_Fixed>(std::lround(v / ppem * 65536.0));
            };
            FT_Matrix matrix{fixed16(map[0]), fixed16(-map[2]), fixed16(-map[1]), fixed16(map[3])};
            FT_Set_Transform(face, &matrix, nullptr);
            flags |= FT_LOAD_NO_HINTING;
        }
        // The error is kept and tested only after the transformation is reset, so that a failed
        // load does not leave the matrix on the face.
        FT_Error error = FT_Load_Glyph(face, glyph, flags);
        // The face's other users (outlines, tables) expect no transformation.
        FT_Set_Transform(face, nullptr, nullptr);
        if (error != 0 || face->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
            return 1;
        FT_Glyph kept = nullptr;
        // The copy is needed because the next load on this face overwrites its glyph slot.
        if (FT_Get_Glyph(face->glyph, &kept) != 0 || !kept)
            return 1;
        // Making room has to come before the insertion; done after it, the glyph just loaded would
        // be freed as well.
        if (impl.loaded.size() >= Impl::kLoadedGlyphs)
            impl.DropLoaded();
        found = impl.loaded.emplace(key, kept).first;
    }
    // Each rendering shifts the loaded outline by the phase, renders it and shifts it back.
    const FT_Vector shift{fixed26(dx), -fixed26(dy)};
    // The coverage's size before anything is rendered: the shifted outline's control box on whole
    // pixels, as FreeType's renderer takes it. A glyph larger than a strike keeps is not rendered.
    FT_BBox box;
    FT_Outline_Get_CBox(&reinterpret_cast<FT_OutlineGlyph>(found->second)->outline, &box);
    box.xMin += shift.x;
    box.xMax += shift.x;
    box.yMin += shift.y;
    box.yMax += shift.y;
    // The left edge is rounded down and the right edge up to whole pixels. From -10 to 650 in
    // 64ths, the edges are -1 and 11, a width of 12.
    const std::int64_t boxWidth =
        ((static_cast<std::int64_t>(box.xMax) + 63) >> 6) - (static_cast<std::int64_t>(box.xMin) >> 6);
    const std::int64_t boxHeight =
        ((static_cast<std::int64_t>(box.yMax) + 63) >> 6) - (static_cast<std::int64_t>(box.yMin) >> 6);
    // Each side is tested alone first, which bounds the product by 2 to the 46th and keeps it from
    // overflowing.
    if (boxWidth > 0 && boxHeight > 0 &&
        (boxWidth > GSGlyphStrike::kMaxGlyphPixels || boxHeight > GSGlyphStrike::kMaxGlyphPixels ||
         boxWidth * boxHeight > GSGlyphStrike::kMaxGlyphPixels))
        return kGlyphTooLarge;
    FT_Glyph image = found->second;
    FT_Vector origin = shift;
    // The last argument 0 tells FreeType not to destroy its input: image then points to a new
    // bitmap glyph, while the loaded outline stays in the map for the other phases.
    if (FT_Glyph_To_Bitmap(&image, FT_RENDER_MODE_NORMAL, &origin, 0) != 0)
        return 1;
    // Frees the bitmap glyph on each of the returns that follow.
    struct GlyphHolder
    {
        FT_Glyph glyph;
        ~GlyphHolder() { FT_Done_Glyph(glyph); }
    } holder{image};
    const auto* rendered = reinterpret_cast<FT_BitmapGlyph>(holder.glyph);
    const FT_Bitmap& bitmap = rendered->bitmap;
    // An empty grey bitmap is a success with a coverage of width 0, which the strike remembers as
    // nothing to draw; another pixel format is a failure.
    if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY || bitmap.width == 0 || bitmap.rows == 0)
        return bitmap.pixel_mode == FT_PIXEL_MODE_GRAY ? 0 : 1;
    const std::size_t width = bitmap.width;
    const std::size_t rows = bitmap.rows;
    constexpr std::size_t align = GSGlyphCoverage::kRowAlignment;
    // The width is rounded up to a multiple of 16: 16 stays 16 and 17 becomes 32.
    const std::size_t stride = (width + align - 1) / align * align;
    pixels.reset(new (std::nothrow) std::uint8_t[stride * rows]);
    if (!pixels)
        return 1;
    for (std::size_t y = 0; y < rows; ++y) {
        std::uint8_t* row = pixels.get() + y * stride;
        // FreeType's rows lie pitch bytes apart, which need not equal the stride, so rows are
        // copied one at a time.
        std::memcpy(row, bitmap.buffer + static_cast<std::ptrdiff_t>(y) * bitmap.pitch, width);
        std::memset(row + width, 0, stride - width);
    }
    coverage.left = rendered->left;
    // FreeType gives the top row's height above the baseline and the coverage counts downwards: 14
    // becomes -14.
    coverage.top = -rendered->top;
    coverage.width = static_cast<std::int32_t>(width);
    coverage.height = static_cast<std::int32_t>(rows);
    coverage.stride = static_cast<std::int32_t>(stride);
    coverage.pixels = pixels.get();
    // The padding counts as well, because the strike holds this against its byte budget.
    bytes = stride * rows;
    return 0;
}

// Answers from the cache or splits the text into script runs, shapes each and joins their glyphs
// in text order. visualOrder affects the order inside a right-to-left run, not the order of the
// runs. The result is not null, and it is shared and const because other callers may hold the same
// one.
std::shared_ptr<const GSShapedRun> GSSystemFace::Shape(const char* text, std::int64_t length, bool ligatures,
                                                       bool visualOrder) const
{
    const Impl& impl = *m_impl;
    if (!text || length <= 0)
        return std::make_shared<GSShapedRun>();
    std::string key;
    key.reserve(static_cast<std::size_t>(length) + 2);
    // Both options change the glyphs, so they lead the key: the same text shaped with and without
    // ligatures makes two entries.
    key.push_back(ligatures ? 'L' : 'K');
    key.push_back(visualOrder ? 'V' : 'G');
    key.append(text, static_cast<std::size_t>(length));
    {
        std::lock_guard<std::mutex> guard(impl.shapeLock);
        auto found = impl.shapes.find(key);
        if (found != impl.shapes.end()) {
            // The end of the list is the most recently used place; eviction takes from the front.
            impl.shapeOrder.splice(impl.shapeOrder.end(), impl.shapeOrder, found->second.second);
            return found->second.first;
        }
    }

    auto run = std::make_shared<GSShapedRun>();
    run->reserve(static_cast<std::size_t>(length));
    hb_buffer_t* buffer = ThreadBuffer();
    // Value 0 switches standard and contextual ligatures off over the whole run. The list is
    // passed only when ligatures are not wanted; otherwise the font's defaults apply.
    hb_feature_t features[2] = {
        {HB_TAG('l', 'i', 'g', 'a'), 0, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END},
        {HB_TAG('c', 'l', 'i', 'g'), 0, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END}};
    // HarfBuzz takes lengths as int, so a longer text is shaped up to that limit.
    int textLength = static_cast<int>(std::min<std::int64_t>(length, std::numeric_limits<int>::max()));
    for (const ScriptRun& script : SplitScripts(text, textLength)) {
        hb_buffer_reset(buffer);
        // Characters keep clusters of their own where shaping allows it, so a combining mark can
        // be told apart from its base.
        hb_buffer_set_cluster_level(buffer, HB_BUFFER_CLUSTER_LEVEL_MONOTONE_CHARACTERS);
        // The whole text is passed with the run marked inside it: HarfBuzz sees the characters on
        // either side for contextual forms, and clusters come back as byte offsets into the whole
        // text, not into the run.
        hb_buffer_add_utf8(buffer, text, textLength, static_cast<unsigned>(script.start),
                           static_cast<int>(script.end - script.start));
        hb_buffer_set_script(buffer, script.script);
        hb_direction_t direction = hb_script_get_horizontal_direction(script.script);
        // Scripts without one fixed horizontal direction are laid out left to right.
        hb_buffer_set_direction(buffer, direction == HB_DIRECTION_RTL ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
        // Fills in only what is still unset, here the language.
        hb_buffer_guess_segment_properties(buffer);
        hb_shape(m_hbFont, buffer, ligatures ? nullptr : features, ligatures ? 0 : 2);
        // HarfBuzz returns a right-to-left run from left to right as drawn; reversing it puts the
        // glyphs in text order. The buffer's direction stays the same, so rightToLeft below is
        // still correct.
        if (!visualOrder && HB_DIRECTION_IS_BACKWARD(hb_buffer_get_direction(buffer)))
            hb_buffer_reverse(buffer);
        unsigned count = 0;
        const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
        const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);
        const bool rightToLeft = HB_DIRECTION_IS_BACKWARD(hb_buffer_get_direction(buffer));
        for (unsigned i = 0; i < count; ++i)
            run->push_back({infos[i].codepoint, infos[i].cluster, positions[i].x_advance,
                            positions[i].x_offset, positions[i].y_offset, rightToLeft});
    }

    std::shared_ptr<const GSShapedRun> result = run;
    std::size_t bytes = key.size() + run->size() * sizeof(GSShapedGlyph);
    // A run above a quarter of the cache, 1 MiB, is returned but not kept, as it would push out
    // many small ones.
    if (bytes <= Impl::kShapeCacheBytes / 4) {
        std::lock_guard<std::mutex> guard(impl.shapeLock);
        // Another thread may have stored the same text while this one was shaping; its entry then
        // stays and this result is just returned.
        if (impl.shapes.find(key) == impl.shapes.end()) {
            // The least recently used runs go until both the entry count and the byte total leave
            // room for the new one.
            while (!impl.shapeOrder.empty() && (impl.shapes.size() >= Impl::kShapeCacheEntries ||
                                                impl.shapeBytes + bytes > Impl::kShapeCacheBytes)) {
                auto oldest = impl.shapes.find(impl.shapeOrder.front());
                // Subtracts the same sum that was added for this entry, and does so before the
                // erase that frees its key and run.
                impl.shapeBytes -=
                    oldest->first.size() + oldest->second.first->size() * sizeof(GSShapedGlyph);
                impl.shapes.erase(oldest);
                impl.shapeOrder.pop_front();
            }
            // The list takes a copy of the key first, because the next statement moves the key
            // into the map and stores the iterator to this new last place.
            impl.shapeOrder.push_back(key);
            impl.shapes.emplace(std::move(key), std::make_pair(result, std::prev(impl.shapeOrder.end())));
            impl.shapeBytes += bytes;
        }
    }
    return result;
}
