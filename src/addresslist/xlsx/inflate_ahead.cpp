// A part inflated on a helper thread a few chunks ahead of its reader.
#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

#include "addresslist/xlsx/internal.h"

namespace plexaro::addresslist::xlsx::detail {

namespace {
// Four chunks of 128 KiB keep the helper ahead with a handover every few hundred microseconds;
// the ring is a good part of what a small sheet's read holds at its peak.
constexpr std::size_t kChunk = 128 * 1024;
constexpr std::size_t kChunks = 4;
}  // namespace

struct InflateAhead::State {
  explicit State(PartStream& s) : stream(s) {}

  struct Chunk {
    std::unique_ptr<char[]> data = std::make_unique_for_overwrite<char[]>(kChunk);
    std::size_t size = 0;
  };

  // Ring of chunks: the helper fills [filled, filled + ...) while the reader empties from
  // `taken`; `ready` counts the filled chunks the reader has not finished yet.
  void run() {
    std::size_t slot = 0;
    for (;;) {
      {
        std::unique_lock lock(mutex);
        changed.wait(lock, [this] { return ready < kChunks || stopping; });
        if (stopping) return;
      }
      Chunk& chunk = chunks[slot];
      std::exception_ptr failure;
      try {
        chunk.size = stream.read(chunk.data.get(), kChunk);
      } catch (...) {
        failure = std::current_exception();
      }
      std::lock_guard lock(mutex);
      if (failure || chunk.size == 0) {
        error = failure;
        finished = true;
        changed.notify_all();
        return;
      }
      ++ready;
      changed.notify_all();
      slot = (slot + 1) % kChunks;
    }
  }

  PartStream& stream;
  Chunk chunks[kChunks];
  std::size_t ready = 0;
  std::size_t taken = 0;   // slot the reader is on
  std::size_t offset = 0;  // bytes of it already handed out
  bool holding = false;    // the reader is on a filled chunk
  bool stopping = false;
  bool finished = false;
  std::exception_ptr error;
  std::mutex mutex;
  std::condition_variable changed;
  std::thread helper;
};

InflateAhead::InflateAhead(PartStream& stream) : state_(std::make_unique<State>(stream)) {
  state_->helper = std::thread([s = state_.get()] { s->run(); });
}

InflateAhead::~InflateAhead() {
  {
    std::lock_guard lock(state_->mutex);
    state_->stopping = true;
  }
  state_->changed.notify_all();
  state_->helper.join();
}

std::size_t InflateAhead::read(char* out, std::size_t n) {
  State& s = *state_;
  if (!s.holding) {
    std::unique_lock lock(s.mutex);
    s.changed.wait(lock, [&s] { return s.ready > 0 || s.finished; });
    if (s.ready == 0) {
      if (s.error) std::rethrow_exception(s.error);
      return 0;
    }
    s.holding = true;
    s.offset = 0;
  }
  State::Chunk& chunk = s.chunks[s.taken];
  const std::size_t count = std::min(n, chunk.size - s.offset);
  std::memcpy(out, chunk.data.get() + s.offset, count);
  s.offset += count;
  if (s.offset == chunk.size) {
    s.holding = false;
    s.taken = (s.taken + 1) % kChunks;
    {
      std::lock_guard lock(s.mutex);
      --s.ready;
    }
    s.changed.notify_all();
  }
  return count;
}

}  // namespace plexaro::addresslist::xlsx::detail
