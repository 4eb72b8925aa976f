#pragma once
// What the foundation asks of the running application: its deferred actions, its user-interface
// language and the objects it keeps for its lifetime. The application object implements this
// interface and registers itself when it is made (SetApplicationServices); code below the
// application layer reaches it only through GetApplicationServices, which answers null while no
// application runs (tests, tools), in which case each caller keeps its own default.

#include "foundation/object/GSObject.h"

#include <cstdint>

class GSActionObject;
class GSRuntimeClass;

class GSApplicationServices
{
public:
    virtual ~GSApplicationServices() = default;

    // The deferred actions: any thread may add and remove, the main thread runs them.
    virtual void AddDeferredAction(GSActionObject* action) = 0;
    virtual void RemoveDeferredAction(GSActionObject* action) = 0;
    virtual void RunDeferredActions() = 0;

    // The user-interface language chosen at start-up (or the one of the user's locale).
    virtual std::int32_t GetLanguageNumber() const = 0;

    // Objects kept (retained) for the life of the application, found by their class.
    virtual void AddSharedObject(GSObject* object) = 0;
    virtual GSObject* FindSharedObject(const GSRuntimeClass* runtimeClass, int orSubclass) const = 0;
    // Redraws every open document (after a change of a drawing preference such as the screen
    // oversampling factors).
    virtual void RedrawAllDocuments() = 0;
};

// The registered application, or null.
GSApplicationServices* GetApplicationServices();
// Registers the application (null: none). The application calls this when it is made and when it
// goes away.
void SetApplicationServices(GSApplicationServices* services);
