/*
 * Posts messages through the log functions and checks what an observer on the default notification
 * centre receives. A collector observes for as long as it lives and records the message and its
 * context side by side, so equal positions in its two lists belong together. Delivery happens
 * within the posting call, so the tests read the lists straight afterwards.
 */
#include "foundation/object/GSNotificationCenter.h"
#include "foundation/services/GSMessageLog.h"
#include "foundation/string/GSString.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

// Collects the message texts and contexts posted while it observes.
class MessageCollector : public GSNotificationDelegate
{
public:
    MessageCollector() { Observe(GetDefaultNotificationCenter(), GetMessageNotificationName(), nullptr); }
    ~MessageCollector() override { StopObservingAll(GetDefaultNotificationCenter()); }

    void HandleNotification(const GSString&, void* object, void* userInfo) override
    {
        // The notification carries the message as its object and the context as its user info; a
        // missing text is recorded as empty.
        auto* message = static_cast<const GSString*>(object);
        auto* context = static_cast<const GSString*>(userInfo);
        messages.push_back(message && message->CString() ? message->CString() : "");
        contexts.push_back(context && context->CString() ? context->CString() : "");
    }

    std::vector<std::string> messages;
    std::vector<std::string> contexts;
};

} // namespace

TEST(MessageLog, MessagesArePostedOnTheDefaultCentre)
{
    MessageCollector collector;
    PostMessageNotification("PDF-Export: Wrong link!", "page 3");
    PostOutOfMemoryMessage(GSString::EmptyString);
    ASSERT_EQ(collector.messages.size(), 2u);
    EXPECT_EQ(collector.messages[0], "PDF-Export: Wrong link!");
    EXPECT_EQ(collector.contexts[0], "page 3");
    EXPECT_EQ(collector.contexts[1], "");
    EXPECT_STREQ(GetMessageNotificationName().CString(), "GSMessageNotification");
}

TEST(MessageLog, MessagesFromOtherThreadsAreLost)
{
    MessageCollector collector;
    std::thread worker([] {
        PostMessageNotification("from a worker", GSString::EmptyString);
        PostOutOfMemoryMessage(GSString::EmptyString);
    });
    // Waiting here ensures that both posts have been made before the list is checked.
    worker.join();
    EXPECT_TRUE(collector.messages.empty());
}
