// The key filter of in-place edits in cell hosts.

#include "ui/list/GSTabKeyFilter.h"

#include "ui/events/GSEvent.h"

bool GSTabKeyFilter::NoteEndKey(std::int32_t key, std::uint32_t modifiers)
{
    switch (key) {
    case kKeyCodeTab:
    case kKeyCodeReturn:
    case kKeyCodeEnter:
    case kKeyCodeEscape:
        m_key = key;
        m_modifiers = modifiers;
        return true;
    default:
        return false;
    }
}
