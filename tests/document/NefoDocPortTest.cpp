/*
 * Checks how a NefoDocPort hands notifications to its receivers and how the two sides let go of
 * each other. Receivers are called in the order attached; a call with a result stops at the first
 * that accepts, while one without reaches them all. Port and receiver point at each other, so
 * whichever is destroyed first has to clear the other's link.
 */
#include "document/NefoDocInterface.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Writes its name and the event to a log shared between receivers, which shows the order of calls
// across them. The log is not owned and has to outlive the recorder.
struct Recorder : NefoDocInterface {
  explicit Recorder(std::vector<std::string>* log, std::string name, bool accept = false)
      : log(log), name(std::move(name)), accept(accept) {}
  bool notify_error(const char* message, const GURL&) override {
    log->push_back(name + ":error:" + message);
    return accept;
  }
  bool request_data(const GURL&) override {
    log->push_back(name + ":data");
    return accept;
  }
  void notify_page_decoded(int page) override {
    log->push_back(name + ":page:" + std::to_string(page));
  }
  std::vector<std::string>* log;
  std::string name;
  bool accept;
};

} // namespace

TEST(NefoDocPort, ForwardsInOrderAndStopsAtTheFirstAcceptingReceiver) {
  std::vector<std::string> log;
  NefoDocPort port;
  GURL url("http://example.com/x");
  // With no receiver attached, nothing can accept, so the result is false.
  EXPECT_FALSE(port.notify_error("m", url));
  EXPECT_FALSE(port.request_data(url));

  Recorder first(&log, "a", true), second(&log, "b");
  port.attach(&first);
  port.attach(&second);
  port.attach(&first); // attached once only
  EXPECT_EQ(port.receivers_num(), 2);
  EXPECT_TRUE(port.notify_error("m", url));
  port.notify_page_decoded(3);
  // No "b:error:m" appears because the first receiver accepted the error.
  EXPECT_EQ(log, (std::vector<std::string>{"a:error:m", "a:page:3", "b:page:3"}));
  EXPECT_EQ(first.get_port(), &port);

  log.clear();
  port.detach(&first);
  EXPECT_EQ(first.get_port(), nullptr);
  EXPECT_FALSE(port.request_data(url));
  EXPECT_EQ(log, (std::vector<std::string>{"b:data"}));
  // Default receivers accept nothing.
  NefoDocInterface plain;
  port.attach(&plain);
  EXPECT_FALSE(port.notify_status("s", url));
  EXPECT_FALSE(port.notify_redisplay(url));
}

TEST(NefoDocPort, EitherSideMayBeDestroyedFirst) {
  std::vector<std::string> log;
  auto port = std::make_unique<NefoDocPort>();
  {
    Recorder gone(&log, "gone");
    port->attach(&gone);
    EXPECT_EQ(port->receivers_num(), 1);
  }
  // The receiver's destructor has detached it, so the next notification does not reach a dead
  // object.
  EXPECT_EQ(port->receivers_num(), 0);
  port->notify_page_decoded(1);
  EXPECT_TRUE(log.empty());

  auto receiver = std::make_unique<Recorder>(&log, "r");
  port->attach(receiver.get());
  // The port goes first this time and has to reset the receiver's pointer, or the receiver's
  // destructor would reach for a port that is gone.
  port.reset();
  EXPECT_EQ(receiver->get_port(), nullptr);
  receiver.reset(); // nothing further to do
  NefoDocPort other;
  other.notify_page_decoded(2);
  EXPECT_TRUE(log.empty());
}
