// The registry of the delegates asked before the application closes.

#include "foundation/services/GSAppShouldCloseDelegate.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace {

// Keeps raw, unowned delegate pointers in registration order behind one mutex. Asking and
// notifying both walk a snapshot and look each entry up again just before calling it, so a
// delegate removed by an earlier call is skipped. The lock is not held during the call itself, so
// a delegate may add or remove entries from inside it.
struct DelegateList
{
    std::mutex lock;
    std::vector<GSAppShouldCloseDelegate*> delegates;
};

// Never destroyed: delegates that are statics themselves remove themselves at exit, in any order.
DelegateList& Delegates()
{
    static DelegateList* list = new DelegateList;
    return *list;
}

// A copy to walk: a delegate may remove itself (or another) while it is asked.
std::vector<GSAppShouldCloseDelegate*> Snapshot()
{
    DelegateList& list = Delegates();
    std::lock_guard<std::mutex> guard(list.lock);
    return list.delegates;
}

bool IsRegistered(GSAppShouldCloseDelegate* delegate)
{
    DelegateList& list = Delegates();
    std::lock_guard<std::mutex> guard(list.lock);
    return std::find(list.delegates.begin(), list.delegates.end(), delegate) != list.delegates.end();
}

} // namespace

GSAppShouldCloseDelegate::~GSAppShouldCloseDelegate()
{
    // Removing a delegate that was never added, or was already removed, changes nothing.
    RemoveAppShouldCloseDelegate(this);
}

std::int32_t GSAppShouldCloseDelegate::ApplicationShouldClose(bool)
{
    return 1;
}

void GSAppShouldCloseDelegate::ApplicationWillTerminate() {}

void AddAppShouldCloseDelegate(GSAppShouldCloseDelegate* delegate)
{
    if (!delegate)
        return;
    DelegateList& list = Delegates();
    std::lock_guard<std::mutex> guard(list.lock);
    if (std::find(list.delegates.begin(), list.delegates.end(), delegate) == list.delegates.end())
        list.delegates.push_back(delegate);
}

void RemoveAppShouldCloseDelegate(GSAppShouldCloseDelegate* delegate)
{
    DelegateList& list = Delegates();
    std::lock_guard<std::mutex> guard(list.lock);
    list.delegates.erase(std::remove(list.delegates.begin(), list.delegates.end(), delegate),
                         list.delegates.end());
}

std::int32_t AskAppShouldCloseDelegates(bool closing)
{
    std::vector<GSAppShouldCloseDelegate*> delegates = Snapshot();
    // With A, B and C registered in that order, C is asked first; if B then answers 0, A is not
    // asked and the result is 0. An empty list gives 1.
    for (auto it = delegates.rbegin(); it != delegates.rend(); ++it)
        if (IsRegistered(*it) && (*it)->ApplicationShouldClose(closing) != 1)
            return 0;
    return 1;
}

void NotifyAppWillTerminate()
{
    // Goes in registration order, the reverse of the asking; a delegate added during the walk is
    // not in the snapshot and gets no notice.
    for (GSAppShouldCloseDelegate* delegate : Snapshot())
        if (IsRegistered(delegate))
            delegate->ApplicationWillTerminate();
}
