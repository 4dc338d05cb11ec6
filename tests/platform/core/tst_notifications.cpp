/*
 * Checks two ways of passing notifications: callbacks kept by name and target in one dispatcher
 * for the whole process, and observers that receive player events by kind under ids they chose.
 * Most cases change the receivers while a notification is running, from inside a callback or from
 * another thread. The dispatcher outlives each test, so registrations are removed after every one
 * of them.
 */
#include "kivo_core/callback_dispatcher.h"
#include "kivo_core/event_bus.h"
#include "kivo_core/event_observer.h"

#include <QtTest>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

using notify::CallbackDispatcher;
using notify::PlayerEventKind;

class TestNotifications : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls a slot of this name after each test function, also after one that failed.
    void cleanup();
    void notifyCallsEveryCallbackOfTheName();
    void nestedNotify();
    void removalDuringNotify();
    void addDuringNotifyWaitsForTheNextOne();
    void removalByTarget();
    void observerGetsItsOwnIds();
    void observerDestroyedWhilePublishing();
    void observerDestroyedInsideItsCallback();

private:
    // Only the addresses matter: they serve as the two targets under which callbacks are
    // registered.
    int targetA_ = 0;
    int targetB_ = 0;
};

// The callbacks capture local variables of their test by reference. One left behind would write to
// a dead stack frame at the next Notify of the same name.
void TestNotifications::cleanup()
{
    CallbackDispatcher::RemoveCallbacksForTarget(&targetA_);
    CallbackDispatcher::RemoveCallbacksForTarget(&targetB_);
}

void TestNotifications::notifyCallsEveryCallbackOfTheName()
{
    std::vector<int> calls;
    int payload = 42;
    // Registered through the global object but notified through the class: both reach the same
    // list of callbacks.
    notify::callbackDispatcher.AddCallback(&targetA_, "one", [&](void* p) { calls.push_back(*static_cast<int*>(p)); });
    notify::callbackDispatcher.AddCallback(&targetB_, "one", [&](void*) { calls.push_back(2); });
    notify::callbackDispatcher.AddCallback(&targetB_, "other", [&](void*) { calls.push_back(3); });
    CallbackDispatcher::Notify("one", &payload);
    QCOMPARE(calls, (std::vector<int>{42, 2}));
    // A name nobody registered for is ignored, and the payload may be left out.
    CallbackDispatcher::Notify("nobody");
    QCOMPARE(calls.size(), size_t(2));
}

// A Notify made inside a callback runs to its end before that callback goes on, so "outer end"
// comes last. A dispatcher that held a non-recursive lock while calling would hang here.
void TestNotifications::nestedNotify()
{
    std::vector<std::string> calls;
    CallbackDispatcher::AddCallback(&targetA_, "outer", [&](void*) {
        calls.push_back("outer");
        CallbackDispatcher::Notify("inner");
        calls.push_back("outer end");
    });
    CallbackDispatcher::AddCallback(&targetB_, "inner", [&](void*) {
        calls.push_back("inner");
        if (calls.size() < 10)
            CallbackDispatcher::Notify("inner2");
    });
    CallbackDispatcher::AddCallback(&targetB_, "inner2", [&](void*) { calls.push_back("inner2"); });
    CallbackDispatcher::Notify("outer");
    QCOMPARE(calls, (std::vector<std::string>{"outer", "inner", "inner2", "outer end"}));
}

void TestNotifications::removalDuringNotify()
{
    std::vector<int> calls;
    CallbackDispatcher::AddCallback(&targetA_, "name", [&](void*) {
        calls.push_back(1);
        // The second callback was already due in this Notify. Once its target is removed it must
        // not be called any more, as the target may be gone by then.
        CallbackDispatcher::RemoveCallbacksForTarget(&targetB_);
        // The running function has to stay alive until it returns, although its entry is removed
        // here.
        CallbackDispatcher::RemoveCallbacksForTarget(&targetA_);  // itself, while running
    });
    CallbackDispatcher::AddCallback(&targetB_, "name", [&](void*) { calls.push_back(2); });
    CallbackDispatcher::Notify("name");
    QCOMPARE(calls, std::vector<int>{1});
    CallbackDispatcher::Notify("name");
    QCOMPARE(calls, std::vector<int>{1});
    QCOMPARE(CallbackDispatcher::CallbackCount("name"), size_t(0));
}

void TestNotifications::addDuringNotifyWaitsForTheNextOne()
{
    int added = 0;
    bool once = false;
    // The flag limits this to one addition. The new callback must miss the Notify that is under
    // way and be called by the next, so the count goes from 0 to 1.
    CallbackDispatcher::AddCallback(&targetA_, "name", [&](void*) {
        if (!once) {
            once = true;
            CallbackDispatcher::AddCallback(&targetB_, "name", [&](void*) { ++added; });
        }
    });
    CallbackDispatcher::Notify("name");
    QCOMPARE(added, 0);
    CallbackDispatcher::Notify("name");
    QCOMPARE(added, 1);
}

void TestNotifications::removalByTarget()
{
    int a = 0;
    int b = 0;
    CallbackDispatcher::AddCallback(&targetA_, "x", [&](void*) { ++a; });
    CallbackDispatcher::AddCallback(&targetA_, "y", [&](void*) { ++a; });
    CallbackDispatcher::AddCallback(&targetB_, "x", [&](void*) { ++b; });
    // Removes the target under both names at once and leaves the other target's callback for "x"
    // in place.
    CallbackDispatcher::RemoveCallbacksForTarget(&targetA_);
    CallbackDispatcher::Notify("x");
    CallbackDispatcher::Notify("y");
    QCOMPARE(a, 0);
    QCOMPARE(b, 1);
    CallbackDispatcher::RemoveCallback(&targetB_, "x");
    CallbackDispatcher::Notify("x");
    QCOMPARE(b, 1);
}

namespace {

struct Received {
    std::vector<std::tuple<int, int, std::string>> events;
};

// Has the plain function type that SetCallbackFunc takes, so the place to store comes in through
// the user pointer. The text is copied into a string and does not depend on the pointer after the
// call.
void Record(int id, int value, const char* text, void* user)
{
    static_cast<Received*>(user)->events.emplace_back(id, value, text);
}

} // namespace

void TestNotifications::observerGetsItsOwnIds()
{
    // Declared before the observers and therefore destroyed after them, so no callback can reach a
    // dead list.
    Received first;
    Received second;
    notify::EventObserver one;
    notify::EventObserver two;
    one.SetCallbackFunc(&Record, &first);
    two.SetCallbackFunc(&Record, &second);
    // The numbers are the observer's own choice and come back as the first argument. One playhead
    // event thus arrives as 13 at the first observer and as 99 at the second.
    one.RegisterPlayhead(13);
    one.RegisterSongTitle(14);
    two.RegisterPlayhead(99);

    notify::PublishPlayerEvent(PlayerEventKind::Playhead, 1920, "");
    notify::PublishPlayerEvent(PlayerEventKind::SongTitle, 0, "Opening");
    notify::PublishPlayerEvent(PlayerEventKind::Marker, 5, "not registered");
    QCOMPARE(first.events.size(), size_t(2));
    QCOMPARE(first.events[0], std::make_tuple(13, 1920, std::string()));
    QCOMPARE(first.events[1], std::make_tuple(14, 0, std::string("Opening")));
    QCOMPARE(second.events.size(), size_t(1));
    QCOMPARE(second.events[0], std::make_tuple(99, 1920, std::string()));
    QVERIFY(notify::HasPlayerEventObservers(PlayerEventKind::Playhead));
    QVERIFY(!notify::HasPlayerEventObservers(PlayerEventKind::Marker));

    // Ends one kind for one observer only: the first stays at two events while the second gets its
    // second.
    one.Unregister(PlayerEventKind::Playhead);
    notify::PublishPlayerEvent(PlayerEventKind::Playhead, 1, "");
    QCOMPARE(first.events.size(), size_t(2));
    QCOMPARE(second.events.size(), size_t(2));
}

void TestNotifications::observerDestroyedWhilePublishing()
{
    std::atomic<bool> stop{false};
    std::atomic<int> delivered{0};
    std::thread publisher([&] {
        // Longer than the four seconds of the loop below, so events keep coming for as long as
        // observers are created and destroyed.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(6);
        while (!stop && std::chrono::steady_clock::now() < deadline)
            notify::PublishPlayerEvent(PlayerEventKind::Playhead, 1, "tick");
    });

    // At least 200 rounds, and on until something was delivered (bounded).
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(4);
    for (int round = 0; (round < 200 || delivered == 0) && std::chrono::steady_clock::now() < giveUp; ++round) {
        auto counter = std::make_unique<std::atomic<int>>(0);
        {
            // The observer dies at the end of this block while the other thread may be inside its
            // callback. Its destructor has to wait for that call, because the counter is freed
            // soon afterwards.
            notify::EventObserver observer;
            observer.SetCallbackFunc(
                [](int, int, const char*, void* user) {
                    auto* count = static_cast<std::atomic<int>*>(user);
                    // Gives the other thread a chance to destroy the observer between reading the
                    // pointer and using it.
                    std::this_thread::yield();
                    ++*count;  // touches memory that dies right after the observer
                },
                counter.get());
            observer.RegisterPlayhead(13);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        const int seen = *counter;
        delivered += seen;
        std::this_thread::sleep_for(std::chrono::microseconds(50));
        QCOMPARE(counter->load(), seen);  // nothing arrives after destruction
        counter.reset();
    }
    stop = true;
    publisher.join();
    // Without a single delivery the loop would have proved nothing about destruction during a
    // call.
    QVERIFY(delivered > 0);
}

void TestNotifications::observerDestroyedInsideItsCallback()
{
    auto observer = std::make_unique<notify::EventObserver>();
    int calls = 0;
    // Holds the address of the owning pointer, so that the callback can destroy the observer that
    // is calling it.
    struct Context {
        std::unique_ptr<notify::EventObserver>* observer;
        int* calls;
    } context{&observer, &calls};
    observer->SetCallbackFunc(
        [](int, int, const char*, void* user) {
            auto* c = static_cast<Context*>(user);
            ++*c->calls;
            // Here the destructor runs on the thread that is inside the callback. Waiting for that
            // call to finish, as it must for other threads, would never end.
            c->observer->reset();
        },
        &context);
    observer->RegisterStatusVolume(21);
    notify::PublishPlayerEvent(PlayerEventKind::StatusVolume, 3, "");
    QVERIFY(!observer);
    notify::PublishPlayerEvent(PlayerEventKind::StatusVolume, 3, "");
    QCOMPARE(calls, 1);
}

QTEST_APPLESS_MAIN(TestNotifications)
#include "tst_notifications.moc"
