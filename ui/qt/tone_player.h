// Plays tones on the sound device without holding up the caller: the samples
// go to a worker thread that writes them to the device. Without a device (or
// when audio is not allowed, as in offscreen runs) the system beep sounds
// instead.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace orv::ui::qt {

class TonePlayer final {
 public:
  static constexpr int kSampleRate = 22050;

  explicit TonePlayer(bool allowAudio = true);
  ~TonePlayer();
  TonePlayer(const TonePlayer&) = delete;
  TonePlayer& operator=(const TonePlayer&) = delete;

  // Queues the tones and returns at once. Must be called from the GUI thread
  // (the fallback beep is a GUI call).
  void play(const std::vector<std::pair<int, int>>& hzAndMs);
  // Whether a sound device could be opened (probed once).
  bool hasAudio();

 private:
  void run();
  bool writeSamples(const std::vector<std::int16_t>& samples);

  bool allowAudio_;
  std::optional<bool> hasAudio_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::vector<std::int16_t>> queue_;
  bool stopping_ = false;
  std::thread worker_;
};

}  // namespace orv::ui::qt
