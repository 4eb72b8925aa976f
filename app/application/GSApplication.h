#pragma once
// The application object's framework layer, as far as it exists yet: the one application object,
// its start-up (framework services, user-interface language, string tables) and termination, the
// shared resource objects that live as long as the application, its deferred actions (any thread
// fills them, the main thread performs them), its idle and timed actions and its part of the run
// loop's idle pass, and the hand-over of a second start's command line.

#include "foundation/containers/GSLockedObjectArray.h"
#include "foundation/containers/ObjectArray.h"
#include "foundation/object/GSAutoreleasePool.h"
#include "foundation/services/GSApplicationServices.h"
#include "foundation/string/GSString.h"
#include "foundation/thread/GSDeferredActionQueue.h"
#include "foundation/thread/GSTimerService.h"
#include "platform/instance/SingleInstance.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class GSActionObject;
class GSNotificationCenter;
class GSBasicStringTable;
class GSNumericStringTable;
class GSRuntimeClass;

class GSApplication : public GSApplicationServices
{
public:
    // Becomes the one application object (and the application services of the lower layers).
    GSApplication();
    // Stops being the one application object and releases the deferred actions not yet run.
    ~GSApplication() override;

    GSApplication(const GSApplication&) = delete;
    GSApplication& operator=(const GSApplication&) = delete;

    // The one application object, or null before its construction and after its destruction.
    static GSApplication* GetApplication();
    // Replaces the one-application pointer.
    static void SetApplication(GSApplication* application);

    // Appends an action (retained) to the deferred actions; may be called on any thread. Null is
    // ignored.
    void AddDeferredAction(GSActionObject* action) override;
    // Removes the first occurrence of an action (released).
    void RemoveDeferredAction(GSActionObject* action) override;
    // Main thread: takes the first deferred action out of the list and performs it, again and
    // again until the list is empty; actions added meanwhile, also by other threads, run in the
    // same call after those before them. Does nothing when called from inside itself.
    void RunDeferredActions() override;

    std::int64_t CountDeferredActions() const { return m_deferredActions.GetCount(); }

    // ---- the run loop's idle pass, idle and timed actions --------------------------------------------

    // The running flag: set when the start-up begins, cleared when closing is approved.
    bool IsApplicationRunning() const override { return m_running; }
    void SetApplicationRunning(bool running) { m_running = running; }
    // Inserts an action at the front of the idle list (retained); the pass performs the list from
    // its end, so in the order the actions were added.
    void AddIdleAction(GSActionObject* action) override;
    void RemoveIdleAction(GSActionObject* action) override;
    bool IsIdleAction(GSActionObject* action) const override;
    void PerformIdleActions() override;
    void IdlePassDidEnd() override;
    // The program's own idle refresh at the end of every idle pass (nothing here).
    virtual void Idle() {}
    void AddTimedAction(GSActionObject* action, std::uint32_t interval, bool replaceSameKind) override;
    std::int64_t CountTimedActions() const { return std::int64_t(m_timedActions.size()); }
    void ArmDeferredTimer() override;
    bool IsDeferredTimerRunning() const
    {
        return m_deferredTimer.IsSet() && IsTimerRunning(m_deferredTimer.Get());
    }
    // The notification centre of "AppIsIdle" and the other application notifications.
    static GSNotificationCenter* GetApplicationNotificationCenter();

    // ---- the hand-over of a second start ---------------------------------------------------------------

    // Runs a command line that another instance handed over: splits it into arguments (blanks
    // separate, double quotes group and are removed, white space is trimmed) and hands them to
    // ProcessForwardedArguments.
    void RunForwardedCommandLine(const GSString& text);
    // What is done with the arguments; here they are kept (ForwardedArguments) until the program
    // opens documents.
    virtual void ProcessForwardedArguments(const std::vector<GSString>& arguments);
    const std::vector<std::vector<GSString>>& ForwardedArguments() const { return m_forwarded; }
    // The splitting of a forwarded command line.
    static std::vector<GSString> SplitForwardedCommandLine(const GSString& text);

    // The single-instance rule of the start-up. With the setting "SingleInstance" (section
    // "Settings", default 1) on, the first instance claims the instance socket and runs the command
    // lines that later starts hand over (on the main thread, as deferred actions); a later start
    // hands its command line over, waiting at most `timeout` milliseconds for the answer. True when
    // this instance is to go on running; false when its command line was handed over.
    bool ClaimSingleInstance(const GSString& commandLine, std::uint32_t timeout = 30000);
    // The instance name: a fixed reverse-domain prefix, the product name and the version text.
    static std::string SingleInstanceName();
    bool ForwardAttempted() const { return m_forwardAttempted; }

    // ---- start-up and termination ---------------------------------------------------------------

    // Starts the framework services, takes the user-interface language from the setting
    // "LanguageParams" and loads the string tables of that language ("Strings.str" and the other
    // "*.str" files into the global numeric string table, "Strings.stb" and the "*.stb" files into
    // the global string table). 0 on success; otherwise the error has been shown
    // (ShowStartUpError) and the status of the failed step is answered.
    [[nodiscard]] virtual GSStatus BeginStartUp();
    // Releases the resource objects and the deferred actions and installs empty string tables.
    virtual void ApplicationWillClose();
    // Shows an error that stops the start-up. The texts are fixed English texts, since the string
    // tables may be missing. Without a window system the default writes them to the standard error
    // stream.
    virtual void ShowStartUpError(const GSString& title, const GSString& message);
    // Loads one table set: the main file of the language (it must exist), then every other file
    // of the language folder matching the pattern, then every matching file of the languages root
    // folder, later files overriding earlier entries. 0 or the first failing status.
    [[nodiscard]] GSStatus LoadStringTableSet(const GSString& mainFileName, const GSString& pattern,
                                              GSBasicStringTable& table);
    // The replacements a numeric table holds: for the pairs 1000/1001, 1002/1003 and so on, up to
    // the first pair whose first text is empty or "-", every occurrence of the first text as a
    // word in the texts numbered above 2000 becomes the second text.
    static void ApplyStringReplacements(GSNumericStringTable& table);

    // ---- user-interface language ----------------------------------------------------------------

    // The language number chosen at start-up, or when that is 0 the one taken from the user's
    // locale.
    std::int32_t GetLanguageNumber() const override;
    std::int32_t GetLanguage() const { return GetLanguageNumber(); }
    // Stores the language number (0: from the user's locale). Answers 0 for the automatic choice,
    // 2 for the languages with a locale of their own (1 to 8 and 18), 1 for the others.
    [[nodiscard]] GSStatus ActivateLanguage(std::int32_t number);
    // The language the user's locale asks for (see the free function of the same name).
    static std::int32_t LanguageFromUserLocale();

    // ---- resource objects -------------------------------------------------------------------------

    // Keeps an object (retained) for the life of the application, to be found by its class.
    void RegisterResourceObject(GSObject* object);
    void UnregisterResourceObject(GSObject* object);
    // The last registered object of exactly that class (or, with orSubclass, of a derived one).
    GSObject* FindResourceObject(const GSRuntimeClass* runtimeClass, bool orSubclass) const;
    void AddSharedObject(GSObject* object) override { RegisterResourceObject(object); }
    GSObject* FindSharedObject(const GSRuntimeClass* runtimeClass, int orSubclass) const override
    {
        return FindResourceObject(runtimeClass, orSubclass != 0);
    }
    // The program opens no document windows yet, so there is nothing to redraw.
    void RedrawAllDocuments() override {}

private:
    class TimedAction;
    class DeferredTimer;
    friend class TimedAction;
    void RemoveTimedAction(TimedAction* entry);
    void RemoveAllTimedActions();

    std::int32_t m_languageNumber = 0;
    bool m_running = false;
    ObjectArray m_resourceObjects{16, 16};
    GSDeferredActionQueue m_deferredActions;
    GSLockedObjectArray m_idleActions{64, -100};
    std::vector<TimedAction*> m_timedActions; // owned
    std::unique_ptr<GSTimerDelegate> m_deferredTimerDelegate;
    GSTimerHandle m_deferredTimer;
    GSAutoreleasePool m_autoreleasePool{true};
    std::vector<std::vector<GSString>> m_forwarded;
    std::unique_ptr<platform::InstanceListener> m_instanceListener;
    bool m_forwardAttempted = false;
};
