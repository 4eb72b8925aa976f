#pragma once
// An action object for the application tests: performing it and destroying it leave their marks
// ("label" and "~label") in one shared log.

#include "foundation/object/GSActionObject.h"

#include <functional>
#include <string>
#include <vector>

std::vector<std::string>& ActionLog();

class LoggingAction : public GSActionObject
{
    GS_DECLARE_RUNTIME_CLASS(LoggingAction)

public:
    explicit LoggingAction(std::string label = {}) : m_label(std::move(label)) {}
    ~LoggingAction() override { ActionLog().push_back("~" + m_label); }

    void Perform() override
    {
        ActionLog().push_back(m_label);
        if (onPerform)
            onPerform();
    }

    std::function<void()> onPerform;

private:
    std::string m_label;
};
