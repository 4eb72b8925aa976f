#pragma once
// The program's dialog templates by number: the ones compiled in from resources/dialogs (checked
// by the build) and any added at run time.

#include "ui/native/GSDialogTemplate.h"

#include <cstdint>
#include <string>

// One compiled-in template (the generated table ends with a number 0).
struct GSEmbeddedDialogTemplate
{
    std::int32_t number;
    const char* file;
    const char* text;
};
extern const GSEmbeddedDialogTemplate gsEmbeddedDialogTemplates[];

// The template of a number; false with a reason ("no dialog template 12") when there is none.
[[nodiscard]] bool LoadDialogTemplate(std::int32_t number, GSDialogTemplate& out, std::string& error);
// Adds (or replaces) a template at run time from its text; false with the line and reason of the
// first fault, and nothing added.
[[nodiscard]] bool AddDialogTemplate(std::int32_t number, const std::string& text,
                                     GSDialogTemplateError& error);
void RemoveDialogTemplate(std::int32_t number);
