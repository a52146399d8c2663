// The web server's connections: each is served by a thread of its own, up to
// a cap, so a few idle connections cannot keep the page waiting behind them
// (a fixed pool of a handful of threads was stalled by eight). The cap bounds
// the threads; a connection beyond it waits for one to finish, and the short
// idle timeouts (server.cpp) make sure one soon does.
#pragma once

#include <httplib.h>

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// More than a page and a few watching tabs ever hold, far fewer than the
// files a process may open.
constexpr std::size_t max_connections = 256;

struct ConnectionThreads final : httplib::TaskQueue {
    void enqueue(std::function<void()> serve) override;
    void shutdown() override;
    // The threads started so far (they last until shutdown).
    std::size_t thread_count();

  private:
    void work();

    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::function<void()>> waiting_;
    std::vector<std::thread> threads_;
    std::size_t idle_ = 0;
    bool stopping_ = false;
};
