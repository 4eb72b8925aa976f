#pragma once
// Objects that want a word before the application closes (to save their state) and a notice
// when it terminates. Features register one with AddAppShouldCloseDelegate; the application asks
// them, the last registered first, whether it may close, and tells each of them when it
// terminates. A delegate removes itself when it is destroyed.

#include <cstdint>

class GSAppShouldCloseDelegate
{
public:
    GSAppShouldCloseDelegate() = default;
    GSAppShouldCloseDelegate(const GSAppShouldCloseDelegate&) = delete;
    GSAppShouldCloseDelegate& operator=(const GSAppShouldCloseDelegate&) = delete;
    virtual ~GSAppShouldCloseDelegate();

    // 1 when the application may close (closing set: it is about to close for good).
    virtual std::int32_t ApplicationShouldClose(bool closing);
    // The application terminates.
    virtual void ApplicationWillTerminate();
};

// Registers a delegate (once; a second registration does nothing).
void AddAppShouldCloseDelegate(GSAppShouldCloseDelegate* delegate);
void RemoveAppShouldCloseDelegate(GSAppShouldCloseDelegate* delegate);
// The application's side: asks the delegates, the last registered first; 1 when all answer 1.
std::int32_t AskAppShouldCloseDelegates(bool closing);
// The application's side: tells every delegate that the application terminates.
void NotifyAppWillTerminate();
