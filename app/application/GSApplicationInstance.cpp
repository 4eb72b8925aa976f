// The single-instance rule: the first instance listens, later starts hand their command line over.

#include "app/application/GSApplication.h"

#include "foundation/object/GSActionObject.h"
#include "foundation/settings/GSSettingsStore.h"

#include <cstdio>

namespace {

// Runs a handed-over command line on the main thread.
class ForwardedCommandLineAction final : public GSActionObject
{
public:
    explicit ForwardedCommandLineAction(GSString text) : m_text(std::move(text)) {}
    void Perform() override
    {
        if (GSApplication* application = GSApplication::GetApplication())
            application->RunForwardedCommandLine(m_text);
    }

private:
    GSString m_text;
};

std::u16string ToUtf16(const GSString& text)
{
    GSFixArray<char16_t, 256> wide;
    if (text.ToWideBufferChecked(wide) != 0)
        return std::u16string();
    return std::u16string(wide.Data());
}

} // namespace

std::string GSApplication::SingleInstanceName()
{
    return std::string("net.osterwaldwerk.") + "Quillmere" + "25.00";
}

bool GSApplication::ClaimSingleInstance(const GSString& commandLine, std::uint32_t timeout)
{
    if (GetSettingInt("Settings", "SingleInstance", 1) == 0)
        return true;
    std::string error;
    std::unique_ptr<platform::InstanceListener> listener;
    switch (platform::InstanceListener::ClaimInstance(SingleInstanceName(), listener, &error)) {
    case platform::InstanceListener::Claim::First:
        if (!listener->Start([this](const std::u16string& text, std::uint64_t) {
                // The listening thread: the main thread runs the line (the queue wakes it).
                AddDeferredAction(
                    new ForwardedCommandLineAction(GSString(text.c_str(), std::int64_t(text.size()))));
            }))
            return true;
        m_instanceListener = std::move(listener);
        return true;
    case platform::InstanceListener::Claim::Running:
        m_forwardAttempted = true;
        // Delivered: this start ends; otherwise it runs as an instance of its own.
        return !platform::HandOverToRunningInstance(SingleInstanceName(), ToUtf16(commandLine), 1, timeout);
    case platform::InstanceListener::Claim::Failed:
        std::fprintf(stderr, "Quillmere: single instance: %s\n", error.c_str());
        return true;
    }
    return true;
}
