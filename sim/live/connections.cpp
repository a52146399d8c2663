/*
 * Serves queued connections on threads started on demand. A thread loops in work(), counted as
 * idle while it waits, and runs a connection with the mutex released so that others can be queued
 * and served meanwhile. Shutdown lets the queue run empty before the threads end.
 */
#include "live/connections.h"

void ConnectionThreads::enqueue(std::function<void()> serve) {
    std::lock_guard lock(mutex_);
    // Queued before the count below, so that with one idle thread and two waiting connections 1 <
    // 2 starts another.
    waiting_.push_back(std::move(serve));
    // A thread is started only when none is free for this connection.
    if (idle_ < waiting_.size() && threads_.size() < max_connections) {
        threads_.emplace_back([this] { work(); });
    }
    ready_.notify_one();
}

void ConnectionThreads::shutdown() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    ready_.notify_all();
    for (std::thread& thread : threads_) {
        thread.join();
    }
}

std::size_t ConnectionThreads::thread_count() {
    std::lock_guard lock(mutex_);
    return threads_.size();
}

void ConnectionThreads::work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        ++idle_;
        ready_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
        --idle_;
        if (waiting_.empty()) {
            return; // stopping, and nothing left to serve
        }
        std::function<void()> serve = std::move(waiting_.front());
        waiting_.pop_front();
        lock.unlock();
        serve();
        lock.lock();
    }
}
