/*
 * Exercises an event center that queues events as they are fired, from whichever thread, and
 * delivers them on the thread that calls RunPending. The fixture registers two event types and one
 * recording receiver; the tests fire, drain and then compare what the receiver stored. A global
 * count of live events follows their constructors and destructors, so it shows who still holds a
 * reference at each step. The last two tests need no center: they check an event's changed-bit
 * query and a set of handlers on its own.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "toolkit/core/Events.h"
#include "toolkit/core/SNotifyCenter.h"

using namespace soui;

namespace {

// Atomic because events are constructed on worker threads while others may be destroyed on the
// draining thread.
std::atomic<int> g_liveEvents{0};

class EventTestProgress : public TplEventArgs<EventTestProgress> {
public:
    static constexpr int EventID = 10000001;
    static constexpr const char* EventName = "kz_downloadprogress";
    explicit EventTestProgress(IObject* sender) : TplEventArgs(sender) { ++g_liveEvents; }
    ~EventTestProgress() override { --g_liveEvents; }
    int nProgress = 0;
};

class EventTestSuccess : public TplEventArgs<EventTestSuccess> {
public:
    static constexpr int EventID = 10000002;
    static constexpr const char* EventName = "kz_downloadsuccess";
    explicit EventTestSuccess(IObject* sender) : TplEventArgs(sender) { ++g_liveEvents; }
    ~EventTestSuccess() override { --g_liveEvents; }
    std::string strKind;
    int nId = 0;
};

class Engine : public SObjectImpl<IObject> {
public:
    // This name and id are what the sender test expects to find in the delivered event's nameFrom
    // and idFrom.
    Engine() { SetName("engine"); SetID(7); }
};

// A window-like receiver with an event map.
class Receiver {
public:
    // Every event adds to ids and threads, and the payload goes to the list of its type, so an
    // empty ids means that nothing at all arrived. The vectors have no lock: deliveries must stay
    // on one thread.
    bool OnEvent(EventArgs* e) {
        ids.push_back(e->GetID());
        threads.push_back(std::this_thread::get_id());
        if (auto* p = dynamic_cast<EventTestProgress*>(e)) progress.push_back(p->nProgress);
        if (auto* s = dynamic_cast<EventTestSuccess*>(e)) successes.push_back(s->strKind + ":" + std::to_string(s->nId));
        return true;
    }
    std::vector<int> ids;
    std::vector<int> progress;
    std::vector<std::string> successes;
    std::vector<std::thread::id> threads;
};

// The payload is set before firing, since another thread may drain the event at once. Release
// gives up the creator's reference; from then on the one taken by the center keeps the event
// alive.
void FireProgress(SNotifyCenter& center, Engine& engine, int value) {
    auto* e = new EventTestProgress(&engine);
    e->nProgress = value;
    center.FireEventAsync(e);
    e->Release();
}

class NotifyCenterTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Without its type registered, an event is still drained but does not reach the receiver.
        center.addEvent<EventTestProgress>();
        center.addEvent<EventTestSuccess>();
        center.RegisterEventMap(Subscriber(&Receiver::OnEvent, &receiver));
    }
    void TearDown() override {
        // Clear comes before the count, because events still waiting in the queue would otherwise
        // be counted as leaks.
        center.Clear();
        EXPECT_EQ(g_liveEvents.load(), 0) << "an event leaked";
    }
    // Members are destroyed in reverse order, so receiver and engine go before the center; by then
    // TearDown has dropped the registrations and events that point to them.
    SNotifyCenter center;
    Engine engine;
    Receiver receiver;
};

TEST_F(NotifyCenterTest, EventsFiredOnAWorkerArriveOnTheDrainingThreadInOrder) {
    std::thread worker([&] {
        for (int i = 1; i <= 100; ++i) FireProgress(center, engine, i);
        auto* s = new EventTestSuccess(&engine);
        s->strKind = "2";
        s->nId = 42;
        center.FireEventAsync(s);
        s->Release();
    });
    // Joining first makes the counts below exact: 100 progress events and one success event, 101
    // in the queue.
    worker.join();
    EXPECT_TRUE(receiver.ids.empty()) << "nothing is delivered before the UI thread drains";
    EXPECT_EQ(center.PendingCount(), 101u);
    EXPECT_EQ(g_liveEvents.load(), 101) << "the center keeps its own reference";

    EXPECT_EQ(center.RunPending(), 101u);
    ASSERT_EQ(receiver.progress.size(), 100u);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(receiver.progress[i], i + 1);
    EXPECT_EQ(receiver.successes, std::vector<std::string>{"2:42"});
    for (auto id : receiver.threads) EXPECT_EQ(id, std::this_thread::get_id());
    EXPECT_EQ(g_liveEvents.load(), 0) << "delivered events are released";
}

TEST_F(NotifyCenterTest, SenderIdAndNameTravelWithTheEvent) {
    std::string nameSeen;
    int idSeen = 0;
    center.subscribeEvent(EventTestProgress::EventID, Subscriber([&](EventArgs* e) {
        nameSeen = e->nameFrom;
        idSeen = e->idFrom;
        EXPECT_EQ(e->sender, &engine);
        EXPECT_STREQ(e->GetName(), "kz_downloadprogress");
        return true;
    }));
    FireProgress(center, engine, 5);
    center.RunPending();
    EXPECT_EQ(nameSeen, "engine");
    EXPECT_EQ(idSeen, 7);
    EXPECT_EQ(center.GetEventName(10000002), "kz_downloadsuccess");
}

TEST_F(NotifyCenterTest, UnregisteredEventsAndRemovedMapsReceiveNothing) {
    center.removeEvent(EventTestProgress::EventID);
    FireProgress(center, engine, 1);
    // The result counts events taken from the queue, not those delivered, so the unregistered one
    // still gives 1.
    EXPECT_EQ(center.RunPending(), 1u);
    EXPECT_TRUE(receiver.ids.empty());

    center.addEvent<EventTestProgress>();
    EXPECT_FALSE(center.addEvent<EventTestProgress>()) << "registering twice is refused";
    FireProgress(center, engine, 2);
    // The event is already queued here. Receivers are therefore looked up at delivery, not at
    // firing, and a freshly built Subscriber with the same object and method matches the
    // registered one.
    EXPECT_TRUE(center.UnregisterEventMap(Subscriber(&Receiver::OnEvent, &receiver)));
    center.RunPending();
    EXPECT_TRUE(receiver.ids.empty()) << "a receiver gone before delivery gets nothing";
}

TEST_F(NotifyCenterTest, SubscribingTheSameHandlerTwiceKeepsOne) {
    EXPECT_FALSE(center.RegisterEventMap(Subscriber(&Receiver::OnEvent, &receiver)));
    Receiver other;
    // The same method on a different object is a different subscriber, so it is accepted.
    EXPECT_TRUE(center.RegisterEventMap(Subscriber(&Receiver::OnEvent, &other)));
    FireProgress(center, engine, 3);
    center.RunPending();
    EXPECT_EQ(receiver.progress, std::vector<int>{3});
    EXPECT_EQ(other.progress, std::vector<int>{3});
}

TEST_F(NotifyCenterTest, AHandlerMayUnregisterAnotherDuringDelivery) {
    Receiver second;
    center.UnregisterEventMap(Subscriber(&Receiver::OnEvent, &receiver));
    // The closer is registered ahead of second, so it runs first and removes second while the same
    // event is still being delivered.
    center.RegisterEventMap(Subscriber([&](EventArgs*) {
        center.UnregisterEventMap(Subscriber(&Receiver::OnEvent, &second));
        return false;
    }, "closer"));
    center.RegisterEventMap(Subscriber(&Receiver::OnEvent, &second));
    FireProgress(center, engine, 1);
    center.RunPending();
    EXPECT_TRUE(second.ids.empty());
}

TEST_F(NotifyCenterTest, DispatcherIsAskedOncePerBatchFromTheFiringThread) {
    std::atomic<int> wakes{0};
    // A plain id is enough: the worker writes it, and the join orders that write before the read.
    std::thread::id wakeThread;
    center.SetDispatcher([&] {
        ++wakes;
        wakeThread = std::this_thread::get_id();
    });
    std::thread worker([&] {
        FireProgress(center, engine, 1);
        FireProgress(center, engine, 2);
    });
    // Taken before the join, after which the thread object no longer reports its id.
    std::thread::id workerId = worker.get_id();
    worker.join();
    // The first event starts a batch and wakes; the second joins the waiting batch and does not.
    EXPECT_EQ(wakes.load(), 1);
    EXPECT_EQ(wakeThread, workerId);
    center.RunPending();
    FireProgress(center, engine, 3);
    EXPECT_EQ(wakes.load(), 2) << "a new batch wakes again";
    center.RunPending();
    EXPECT_EQ(receiver.progress, (std::vector<int>{1, 2, 3}));
}

TEST_F(NotifyCenterTest, ADispatcherInstalledLateWakesForWaitingEvents) {
    FireProgress(center, engine, 1);
    int wakes = 0;
    center.SetDispatcher([&] { ++wakes; });
    // The dispatcher is called during installation, because the waiting event was fired when there
    // was nobody to wake.
    EXPECT_EQ(wakes, 1);
    center.RunPending();
}

// A UI loop of our own: the dispatcher posts a wake-up, the loop drains.
TEST_F(NotifyCenterTest, ManyWorkersAgainstALoopLoseNothing) {
    std::mutex m;
    std::condition_variable cv;
    int posted = 0;
    center.SetDispatcher([&] {
        // Changing posted under the mutex keeps a wake-up from slipping between the loop's check
        // and its wait.
        std::lock_guard<std::mutex> lock(m);
        ++posted;
        cv.notify_one();
    });
    constexpr int kThreads = 4, kEach = 2000;
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t)
        workers.emplace_back([&] {
            for (int i = 0; i < kEach; ++i) FireProgress(center, engine, i % 101);
        });
    size_t delivered = 0;
    while (delivered < size_t(kThreads * kEach)) {
        std::unique_lock<std::mutex> lock(m);
        // The timeout lets the loop drain every 100 ms even without a wake-up.
        cv.wait_for(lock, std::chrono::milliseconds(100), [&] { return posted > 0; });
        posted = 0;
        // Unlocked before draining, or workers firing meanwhile would block in the dispatcher on
        // this mutex.
        lock.unlock();
        delivered += center.RunPending();
    }
    for (auto& w : workers) w.join();
    EXPECT_EQ(receiver.progress.size(), size_t(kThreads * kEach));
}

TEST_F(NotifyCenterTest, ClearDropsPendingEventsAndTheDispatcher) {
    int wakes = 0;
    center.SetDispatcher([&] { ++wakes; });
    FireProgress(center, engine, 1);
    center.Clear();
    EXPECT_EQ(g_liveEvents.load(), 0);
    FireProgress(center, engine, 2);
    // The single wake came from the first event; the second found no dispatcher after Clear.
    EXPECT_EQ(wakes, 1);
    center.RunPending();
    EXPECT_TRUE(receiver.ids.empty()) << "registrations are gone too";
}

TEST(StateChangedEvent, CheckStateLooksAtChangedBitsOnly) {
    EventArgsPtr holder(new EventSwndStateChanged(nullptr));
    auto& e = static_cast<EventSwndStateChanged&>(*holder.get());
    e.dwOldState = WndState_Hover;
    // Hover is set before and after, so only Check has changed: the query is true for Check and
    // false for Hover.
    e.dwNewState = WndState_Hover | WndState_Check;
    EXPECT_TRUE(e.CheckState(WndState_Check));
    EXPECT_FALSE(e.CheckState(WndState_Hover));
    EXPECT_EQ(e.GetID(), 8106);
    EXPECT_STREQ(e.GetName(), "on_state_changed");
}

TEST(EventSet, HandlerThatStopsBubblingEndsTheWalk) {
    SEventSet set;
    int calls = 0;
    // Handler "a" runs first and clears bubbleUp, so "b" is not reached and calls stays 1.
    set.subscribeEvent(EVT_CMD, Subscriber([&](EventArgs* e) { ++calls; e->bubbleUp = false; return true; }, "a"));
    set.subscribeEvent(EVT_CMD, Subscriber([&](EventArgs*) { ++calls; return true; }, "b"));
    // The name identifies a lambda subscriber: a different lambda under the name "a" is refused as
    // a duplicate.
    EXPECT_FALSE(set.subscribeEvent(EVT_CMD, Subscriber([&](EventArgs*) { return true; }, "a")));
    EventCmd* e = new EventCmd(nullptr);
    EXPECT_TRUE(set.FireEvent(*e));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(e->handled, 1);
    e->Release();
}

}  // namespace
