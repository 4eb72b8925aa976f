#pragma once
// What the lower layers ask of the running application: its deferred, idle and timed actions and
// the steps of the run loop's idle pass, its user-interface language and the objects it keeps for
// its lifetime. The application object implements this interface and registers itself when it is
// made (SetApplicationServices); code below the application layer reaches it only through
// GetApplicationServices, which answers null while no application runs (tests, tools), in which
// case each caller keeps its own default.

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

    // ---- the run loop's idle pass (ui/framework) ---------------------------------------------------

    // False before the start-up began and once closing was approved: the run loop then ends.
    virtual bool IsApplicationRunning() const = 0;
    // The idle actions, performed on every idle pass in the order they were added (main thread;
    // any thread may add and remove). An action may remove itself while it is performed.
    virtual void AddIdleAction(GSActionObject* action) = 0;
    virtual void RemoveIdleAction(GSActionObject* action) = 0;
    virtual bool IsIdleAction(GSActionObject* action) const = 0;
    // The pass's middle steps: releases what waits in the application's autorelease pool, then
    // performs the idle actions.
    virtual void PerformIdleActions() = 0;
    // The pass's last step: posts "AppIsIdle" and lets the program do its own idle refresh.
    virtual void IdlePassDidEnd() = 0;
    // Performs an action (retained meanwhile) after a delay in milliseconds; with replaceSameKind
    // the waiting actions that IsEqualAction calls equal to it are dropped first.
    virtual void AddTimedAction(GSActionObject* action, std::uint32_t interval, bool replaceSameKind) = 0;
    // Called after every dispatched message: while deferred actions wait, a 100 ms timer makes
    // sure they run even when the loop never idles.
    virtual void ArmDeferredTimer() = 0;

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
