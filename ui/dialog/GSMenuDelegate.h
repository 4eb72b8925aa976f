#pragma once
// The object that carries out and describes the commands of a menu. A menu entry is named by its
// command number. ValidateMenuItem answers a state: bit 0 set means enabled, and kUnknownCommand
// says that the delegate does not know the command at all, so that whoever asks can try another.

#include "foundation/string/GSString.h"

#include <cstdint>

class GSMenuDelegate
{
public:
    static constexpr std::int16_t kEnabled = 1;
    static constexpr std::int16_t kUnknownCommand = 128;

    virtual ~GSMenuDelegate() = default;
    virtual void DoMenuCommand(std::int32_t entry) = 0;
    virtual std::int16_t ValidateMenuItem(std::int32_t entry)
    {
        (void)entry;
        return kEnabled;
    }
    virtual GSString GetEntryTitle(std::int32_t entry)
    {
        (void)entry;
        return GSString();
    }
    virtual GSString GetEntryFullTitle(std::int32_t entry) { return GetEntryTitle(entry); }
};

// A menu delegate that forwards to member functions of its owner: perform, state and title, each
// optional. Without a perform function a command does nothing, without a state function every
// command is enabled, without a title function the plain delegate's title is given.
template <class Owner> class GSMenuDelegateTemp : public GSMenuDelegate
{
public:
    using Perform = void (Owner::*)(std::int32_t);
    using State = std::int16_t (Owner::*)(std::int32_t);
    using Title = GSString (Owner::*)(std::int32_t);

    GSMenuDelegateTemp(Owner* owner, Perform perform, State state = nullptr, Title title = nullptr)
        : m_owner(owner), m_perform(perform), m_state(state), m_title(title)
    {
    }

    void DoMenuCommand(std::int32_t entry) override
    {
        if (m_owner && m_perform)
            (m_owner->*m_perform)(entry);
    }
    std::int16_t ValidateMenuItem(std::int32_t entry) override
    {
        return m_owner && m_state ? (m_owner->*m_state)(entry) : kEnabled;
    }
    GSString GetEntryTitle(std::int32_t entry) override
    {
        return m_owner && m_title ? (m_owner->*m_title)(entry) : GSMenuDelegate::GetEntryTitle(entry);
    }

private:
    Owner* m_owner;
    Perform m_perform;
    State m_state;
    Title m_title;
};

// A nesting lock on a panel's updates: Lock(true) deepens it, Lock(false) lifts one level (never
// below 0); both answer the new depth. Panels that embed one answer it for "GSLockUpdateInterface".
class GSLockUpdateInterface
{
public:
    virtual ~GSLockUpdateInterface() = default;
    virtual std::int32_t Lock(bool on)
    {
        if (on)
            ++m_depth;
        else if (m_depth > 0)
            --m_depth;
        return m_depth;
    }
    std::int32_t GetDepth() const { return m_depth; }

private:
    std::int32_t m_depth = 0;
};
