// The dialog templates by number.

#include "ui/native/GSDialogResources.h"

#include <map>

namespace {

// Answers a template request from two places: the map of templates added at run time, then the
// compiled-in table. An added template therefore hides an embedded one of the same number until it
// is removed. Added templates are parsed once and copied out, while embedded ones are parsed from
// their text at each load.
std::map<std::int32_t, GSDialogTemplate>& AddedTemplates()
{
    static std::map<std::int32_t, GSDialogTemplate> templates;
    return templates;
}

} // namespace

bool LoadDialogTemplate(std::int32_t number, GSDialogTemplate& out, std::string& error)
{
    const auto added = AddedTemplates().find(number);
    if (added != AddedTemplates().end()) {
        out = added->second;
        return true;
    }
    for (const GSEmbeddedDialogTemplate* entry = gsEmbeddedDialogTemplates; entry->number != 0; ++entry) {
        if (entry->number != number)
            continue;
        out.number = number;
        GSDialogTemplateError fault;
        if (!ParseDialogTemplate(entry->text, out, fault)) {
            // The build checks every template: this is reached only by a broken build.
            error = std::string(entry->file) + ":" + std::to_string(fault.line) + ": " + fault.message;
            return false;
        }
        return true;
    }
    error = "no dialog template " + std::to_string(number);
    return false;
}

bool AddDialogTemplate(std::int32_t number, const std::string& text, GSDialogTemplateError& error)
{
    // Parsing into a local keeps a faulty text from disturbing a template already stored under
    // this number.
    GSDialogTemplate parsed;
    parsed.number = number;
    if (!ParseDialogTemplate(text, parsed, error))
        return false;
    AddedTemplates()[number] = std::move(parsed);
    return true;
}

void RemoveDialogTemplate(std::int32_t number)
{
    AddedTemplates().erase(number);
}
