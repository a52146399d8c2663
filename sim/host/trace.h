// The record of every native call: frame, tick, script, native, argument
// slots and result. Texts are kept by value and pointers by what they point
// at, never by address, so the same run reads the same on every platform.
#pragma once

#include "game/defaults.h"
#include "game/native_table.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct TraceEntry {
    std::uint64_t frame = 0;
    std::uint32_t tick = 0;
    int script = 0;
    const NativeInfo* native = nullptr;
    int argc = 0;
    // Per argument kind: the slot itself; for a text, its index in the text
    // pool; for an int*, the value before the call in the low half and after
    // it in the high half.
    std::uint64_t args[native_max_args] = {};
    // A position written through a pointer argument (the road-node search).
    float written_vector[3] = {};
    std::uint64_t result[3] = {};
};

// The entries kept, oldest first: every one, or a ring of the newest that
// reuses its slots, so a long run stores a call without allocating.
class TraceEntries {
  public:
    class const_iterator {
      public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = TraceEntry;
        using difference_type = std::ptrdiff_t;
        using pointer = const TraceEntry*;
        using reference = const TraceEntry&;
        const_iterator(const TraceEntries& owner, std::size_t at) : owner_(&owner), at_(at) {}
        reference operator*() const { return (*owner_)[at_]; }
        pointer operator->() const { return &(*owner_)[at_]; }
        const_iterator& operator++() {
            ++at_;
            return *this;
        }
        bool operator==(const const_iterator& other) const { return at_ == other.at_; }

      private:
        const TraceEntries* owner_;
        std::size_t at_;
    };

    // Keeps the entry; with a limit, the oldest beyond it is dropped (a limit
    // of 0 keeps none).
    void push_back(const TraceEntry& entry, std::size_t limit = unlimited);
    std::size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    const TraceEntry& operator[](std::size_t i) const {
        return slots_[(first_ + i) % slots_.size()];
    }
    const TraceEntry& front() const { return (*this)[0]; }
    const TraceEntry& back() const { return (*this)[count_ - 1]; }
    const_iterator begin() const { return {*this, 0}; }
    const_iterator end() const { return {*this, count_}; }

    static constexpr std::size_t unlimited = static_cast<std::size_t>(-1);

  private:
    std::vector<TraceEntry> slots_;
    std::size_t first_ = 0;
    std::size_t count_ = 0;
};

// Texts are looked up by their characters, without a copy for each call.
struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const {
        return std::hash<std::string_view>{}(text);
    }
};

struct Trace;

// Told of each entry once it is stored, so the trace it reads already ends
// with that entry (unless a ring of size 0 keeps none). An observer may read
// the trace and drop its own or another's registration, but must neither add
// entries nor register observers.
using TraceObserver = std::function<void(const Trace&, const TraceEntry&)>;

struct TraceObserverSlot {
    std::uint64_t id = 0; // 0: removed while the observers were being told
    TraceObserver observer;
};

struct Trace {
    // Keep every entry (tests), or only the newest ring_size (long runs).
    bool keep_all = true;
    std::size_t ring_size = default_trace_ring;
    TraceEntries entries;
    std::uint64_t total = 0;
    std::vector<std::string> texts;
    std::unordered_map<std::string, std::uint32_t, TextHash, std::equal_to<>> text_index;
    // In the order they were registered; see trace_observe.
    std::vector<TraceObserverSlot> observers;
    std::uint64_t last_observer_id = 0;
    bool notifying = false;
};

// Keeps an observer registered for as long as it lives; moving it hands the
// registration on. It must not outlive the trace it observes.
class TraceObservation {
  public:
    TraceObservation() = default;
    TraceObservation(TraceObservation&& other) noexcept;
    TraceObservation& operator=(TraceObservation&& other) noexcept;
    TraceObservation(const TraceObservation&) = delete;
    TraceObservation& operator=(const TraceObservation&) = delete;
    ~TraceObservation();

    // Unregisters now; the observer is not called again, even by the entry
    // being told about when this runs.
    void reset();

  private:
    TraceObservation(Trace& trace, std::uint64_t id) : trace_(&trace), id_(id) {}
    friend TraceObservation trace_observe(Trace& trace, TraceObserver observer);

    Trace* trace_ = nullptr;
    std::uint64_t id_ = 0;
};

// Registers an observer, told after every entry stored from now on, after
// those registered before it. Unregistered when the handle goes.
[[nodiscard]] TraceObservation trace_observe(Trace& trace, TraceObserver observer);

std::uint32_t trace_text(Trace& trace, const char* text);
const std::string& trace_text_at(const Trace& trace, std::uint64_t index);
// Stores the entry (dropping the oldest beyond the ring when not keeping
// all), then tells every observer.
void trace_add(Trace& trace, const TraceEntry& entry);

// A slot read back as what the plugin passed or the game answered: an int or
// bool in the low 32 bits, a float by its bits there, an int* as the value
// before the call (low half) and after it (high half), a text by its index
// in the trace's text pool.
std::int32_t decode_int(std::uint64_t slot);
float decode_float(std::uint64_t slot);
std::int32_t decode_before(std::uint64_t slot);
std::int32_t decode_after(std::uint64_t slot);
const std::string& decode_text(const Trace& trace, std::uint64_t slot);

// One line: "frame tick script name(arg, ...) -> result".
std::string format_trace_entry(const Trace& trace, const TraceEntry& entry);
// The call as it reads in a trace line: "name(arg, ...)".
std::string format_trace_call(const Trace& trace, const TraceEntry& entry);
// The call as a person reads it, by the game's own kinds of its arguments
// and result: "s1 set_text_scale(0.35, 0.35)", floats as decimals, booleans
// as true or false, texts quoted, handles as the timeline names them (0x108),
// hashes in hex, other integers in decimal. No frame or tick; trace.txt
// keeps its own form.
std::string readable_trace_call(const Trace& trace, const TraceEntry& entry);
// The argument as it reads in a trace line.
std::string format_trace_arg(const Trace& trace, const TraceEntry& entry, int n);
